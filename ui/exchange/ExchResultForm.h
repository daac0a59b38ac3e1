#pragma once
// TExchResultForm: "Результат обмена данными", the lines an exchange
// gathered, with "Открыть папку входящих" (only when pictures came) opening
// the data folder's "in" subfolder in the desktop's file manager.

#include <QDialog>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class QPlainTextEdit;
class QPushButton;
class QUrl;

class TExchResultForm : public QDialog {
    Q_OBJECT

public:
    TExchResultForm(const std::vector<std::string>& lines, bool offerInFolder,
                    std::filesystem::path inFolder, QWidget* parent = nullptr);

    // How a folder is opened; QDesktopServices::openUrl unless a test sets
    // another (the one set before is returned). False: it could not be opened.
    using TUrlOpener = std::function<bool(const QUrl&)>;
    static TUrlOpener SetUrlOpener(TUrlOpener opener);

    QPlainTextEdit* Memo;
    QPushButton* btnClose;
    QPushButton* btnOpenIn;

private:
    void btnOpenInClick();

    std::filesystem::path inFolder_;
};
