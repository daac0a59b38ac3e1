// The search grid's find dialog side: Ctrl+F and each "find next".
#include "common/Hourglass.h"
#include "engine/data/DataSet.h"
#include "engine/data/Field.h"
#include "ui/grid/DataSetTableModel.h"
#include "ui/grid/GridFindDialog.h"
#include "ui/grid/SearchDBGrid.h"

void TSearchDBGrid::AttachFindDialog() {
    if (TGridFindDialog* dialog = TGridFindDialog::Existing()) dialog->Attach(this);
}

void TSearchDBGrid::ShowFindDialog() {
    TDataSet* dataSet = DataSet();
    if (dataSet == nullptr || dataSet->IsEmpty() || SelectedField() == nullptr) return;
    TGridFindDialog& dialog = TGridFindDialog::Instance();
    dialog.Attach(this);
    // Over the grid's own window: inside a modal window (the archive, the
    // order list) a dialog of another window would take no input.
    if (dialog.parentWidget() != window()) {
        const TGridFindOptions options = dialog.Options();
        dialog.setParent(window(), Qt::Dialog);
        dialog.SetOptions(options);
    }
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
}

bool TSearchDBGrid::FindNext(const TGridFindOptions& options) {
    TDataSet* dataSet = DataSet();
    TField* field = SelectedField();
    if (dataSet == nullptr || dataSet->IsEmpty() || field == nullptr || options.text.isEmpty()) {
        return false;
    }
    const TBookmark start = dataSet->GetBookmark();
    THourglass wait;
    dataSet->DisableControls();
    bool found = false;
    try {
        // The record the search starts on is never tested.
        while (dataSet->MoveBy(options.down ? 1 : -1) != 0) {
            if (FindTextMatches(QString::fromUtf8(field->Text()), options.text, options.matchCase,
                                options.wholeWord)) {
                found = true;
                break;
            }
        }
        if (!found) dataSet->GotoBookmark(start);
    } catch (...) {
        dataSet->EnableControls();
        throw;
    }
    dataSet->EnableControls();
    return found;
}
