#pragma once
// The find dialog of the search grids (Ctrl+F): one dialog shared by every
// grid of the program, made at its first use. Its "find next" goes to the
// grid that most recently received the focus.

#include <QDialog>
#include <QPointer>

#include "ui/grid/SearchDBGrid.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;

// Whether text contains what, ignoring case unless matchCase; with wholeWord
// the match must stand between word boundaries (no letter, digit or "_"
// right before or after it).
bool FindTextMatches(const QString& text, const QString& what, bool matchCase, bool wholeWord);

class TGridFindDialog : public QDialog {
    Q_OBJECT

public:
    // The shared dialog (made on the first call; lives until the
    // application goes).
    static TGridFindDialog& Instance();
    // The shared dialog when it was made, else nullptr.
    static TGridFindDialog* Existing();

    // The grid that answers "find next".
    void Attach(TSearchDBGrid* grid);
    TSearchDBGrid* Target() const { return target_; }

    TGridFindOptions Options() const;
    void SetOptions(const TGridFindOptions& options);
    // "Find next" as the button does it.
    void FindNext();

private:
    explicit TGridFindDialog(QWidget* parent = nullptr);

    QPointer<TSearchDBGrid> target_;
    QLineEdit* edtFind_;
    QCheckBox* cbMatchCase_;
    QCheckBox* cbWholeWord_;
    QRadioButton* rbUp_;
    QRadioButton* rbDown_;
};
