#pragma once
// TQuickOrderForm, "Вставить список": a list of goods codes and quantities
// pasted, typed or read from a file (CSV or text, .xlsx, DBF) goes into the
// open order in one step. The preview below the list shows each line matched
// against the order (name, the current client's price, what the row will
// hold, or the reason the line is refused) and follows the text and the
// switches a moment after they change. Nothing is written before "ОК"; "ОК"
// writes the found lines as one batch with a progress bar, then closes when
// every line was found, or keeps only the refused lines in the list (to be
// copied back or corrected) and says how many were written.

#include <filesystem>
#include <optional>
#include <vector>

#include <QDialog>

#include "store/QuickOrderMatch.h"

class QButtonGroup;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTableView;
class QTimer;
class TDM;
class TQuickOrderPreviewModel;

class TQuickOrderForm : public QDialog {
    Q_OBJECT
public:
    // The time the preview waits after the last change of the text or a switch.
    static constexpr int kRefreshDelayMs = 300;

    explicit TQuickOrderForm(TDM& dm, QWidget* parent = nullptr);
    ~TQuickOrderForm() override;

    // The preview of the list as it stands now (a pending refresh is made first).
    const TQuickOrderPreview& Preview();
    // Matches the list against the order now; raises for the caller's guard.
    void RefreshPreview();
    // Reads a list file into the list, as "Из файла..." does after its
    // dialog; its line numbers are the file's (row or record numbers).
    // Raises for the caller's guard.
    void LoadFile(std::filesystem::path path);
    // Writes the found lines, as "ОК" does; raises for the caller's guard.
    // Closes the window (Accepted) when every line was found.
    void WriteList();
    // Lines of the list written into the order by this window so far.
    int LinesWritten() const { return linesWritten_; }

    TQuickOrderKey Key() const;
    TQuickOrderMode Mode() const;
    TQuickOrderPreviewModel* Model() const { return model_; }

    QPlainTextEdit* memList;
    QRadioButton* rbCode;
    QRadioButton* rbArticle;
    QRadioButton* rbAdd;
    QRadioButton* rbReplace;
    QPushButton* btnFromFile;
    QLabel* lblSource;
    QTableView* grdPreview;
    QLabel* lblSummary;
    QLabel* lblResult;
    QProgressBar* pbWrite;
    QPushButton* btnOk;
    QPushButton* btnCancel;

private:
    struct TFileList {
        std::filesystem::path path;
        std::vector<TQuickOrderEntry> entries;
    };

    void TextEdited();
    void KeyChanged();
    void ChooseFile();
    void ShowList(const std::vector<TQuickOrderEntry>& entries);
    // The list box's text put there by the window, not typed by the user.
    void SetListText(const QString& text);
    void ShowSummary();
    void FitColumns();

    TDM& dm_;
    TQuickOrderPreviewModel* model_;
    QTimer* refresh_;
    // The list read from a file, while the text is not edited.
    std::optional<TFileList> file_;
    bool settingText_ = false;
    int linesWritten_ = 0;
};
