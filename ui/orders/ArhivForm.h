#pragma once
// TArhivForm: "Архив", the current client's sent orders newest first and the
// lines of the one selected (the data module's master/detail link), with
// print, export, delete and load back into a new order. The window's place
// and both grids' column layouts are kept in the placement file under
// "TArhivForm".

#include <QDialog>
#include <filesystem>
#include <memory>

class QLabel;
class QPushButton;
class TDM;
class TPlacementStorage;
class TSearchDBGrid;

class TArhivForm : public QDialog {
    Q_OBJECT

public:
    // placementFile: the program's placement INI file (empty: nothing kept).
    TArhivForm(TDM& dm, const std::filesystem::path& placementFile, QWidget* parent = nullptr);
    ~TArhivForm() override;

    QLabel* Label1;
    TSearchDBGrid* dbgArchivH;
    QLabel* Label2;
    TSearchDBGrid* dbgArchiv;
    QPushButton* btnClose;
    QPushButton* btnPrint;
    QPushButton* btnLoad;
    QPushButton* btnDelete;
    QPushButton* btnExport;

    void btnPrintClick();
    void btnLoadClick();
    void btnDeleteClick();
    void btnExportClick();

    // Saves the placement (also done when the window closes).
    void SavePlacement();

protected:
    void done(int result) override;

private:
    TDM& dm_;
    std::unique_ptr<TPlacementStorage> placement_;
    bool saved_ = false;
};
