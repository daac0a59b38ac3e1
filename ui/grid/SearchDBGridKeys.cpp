// The search grid's keys, mouse and focus: the input column, the incremental
// find, Enter and Esc with their focus moves, the wheel and double click.
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStackedWidget>
#include <QTabWidget>
#include <QWheelEvent>
#include <algorithm>
#include <climits>
#include <vector>

#include "common/MessageBox.h"
#include "engine/data/DataSet.h"
#include "engine/data/DbfDataSet.h"
#include "engine/data/Field.h"
#include "ui/common/Guard.h"
#include "ui/common/YoLetter.h"
#include "ui/grid/DataSetTableModel.h"
#include "ui/grid/FindPanel.h"
#include "ui/grid/SearchDBGrid.h"

namespace {

// These are the ASCII control codes for Backspace, Enter and Esc. keyPressEvent turns the Qt keys
// into them before calling KeyPress.
constexpr char16_t kBackspace = 8;
constexpr char16_t kEnter = 13;
constexpr char16_t kEscape = 27;

// True while the data set holds an unposted new or edited record. Enter posts and Esc cancels only
// in this state.
bool Editing(const TDataSet& dataSet) {
    return dataSet.State() == dsEdit || dataSet.State() == dsInsert;
}

// MoveFocusFrom gives focus only to a widget that passes this test. A failing grid passes the move
// on down its own chain.
bool CanTakeFocus(const QWidget* widget) {
    return widget->isEnabled() && widget->focusPolicy() != Qt::NoFocus &&
           widget->isVisibleTo(widget->window());
}

// Makes every page on the way up from the widget the current page of its
// stack (tab pages included).
void ShowPagesOf(QWidget* widget) {
    // A QTabWidget keeps its pages in an inner QStackedWidget. So when a stack's parent is a tab
    // widget, the page is selected through the tab widget, which keeps its tab bar in step.
    for (QWidget* w = widget; w != nullptr && !w->isWindow(); w = w->parentWidget()) {
        auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget());
        if (stack == nullptr) continue;
        if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget())) {
            tabs->setCurrentWidget(w);
        } else {
            stack->setCurrentWidget(w);
        }
    }
}

}  // namespace

// --- Keys
// ---------------------------------------------------------------------------------------------

void TSearchDBGrid::keyPressEvent(QKeyEvent* event) {
    // The owner's OnKeyDown runs first. If it sets handled, the key is consumed and none of the
    // grid's own handling runs.
    bool handled = false;
    RunGuarded([&] {
        if (OnKeyDown) OnKeyDown(*this, *event, handled);
    });
    if (handled) {
        event->accept();
        return;
    }
    const int key = event->key();
    // The keypad flag is dropped so that keypad Enter and keypad digits count as plain keys. Shift
    // does not stop a key from being plain, so capitals still reach the find.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool plain =
        (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0;
    if (key == Qt::Key_Delete && modifiers == Qt::NoModifier) {
        RunGuarded([&] { DeleteInput(); });
    } else if (key == Qt::Key_F && modifiers == Qt::ControlModifier) {
        RunGuarded([&] { ShowFindDialog(); });
    } else if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) && plain) {
        const bool enter = key != Qt::Key_Escape;
        // This is read before KeyPress because KeyPress hides the panel on Enter and Esc. An Enter
        // that closes the find panel therefore stays with the grid and is never passed on to the
        // window.
        const bool finding = FindPanelVisible();
        RunGuarded([&] { KeyPress(QChar(enter ? kEnter : kEscape)); });
        // With nowhere to move the focus, the key is the window's: a
        // dialog's default button takes Enter and Esc closes it.
        if (!finding && (enter ? focusNext_ : focusPrev_) == nullptr) {
            event->ignore();
            return;
        }
    } else if (key == Qt::Key_Backspace && plain) {
        RunGuarded([&] { KeyPress(QChar(kBackspace)); });
    } else if (plain && !event->text().isEmpty() && event->text().at(0).isPrint()) {
        const QChar ch = event->text().at(0);
        RunGuarded([&] { KeyPress(ch); });
    } else {
        // Arrows, paging and other combinations keep the table view's normal handling and its own
        // accept state.
        QTableView::keyPressEvent(event);
        return;
    }
    event->accept();
}

void TSearchDBGrid::KeyPress(QChar key) {
    const char16_t code = key.unicode();
    // Enter and Esc always close the find panel first, dropping its text.
    if (code == kEnter || code == kEscape) HideFindPanel();
    // With the panel open, Backspace shortens the find text. Otherwise it drops the last digit of
    // the quantity, so 125 becomes 12 and 7 becomes 0.
    if (code == kBackspace) {
        if (FindPanelVisible()) {
            FindStep(key);
        } else {
            WriteInput(InputValue() / 10);
        }
    } else if (code == kEnter) {
        // Enter posts a pending edit and then moves focus forward. Esc, below, cancels the edit
        // and moves focus backward.
        if (TDataSet* dataSet = DataSet(); dataSet != nullptr && Editing(*dataSet)) dataSet->Post();
        MoveFocus(true);
    } else if (code == kEscape) {
        if (TDataSet* dataSet = DataSet(); dataSet != nullptr && Editing(*dataSet)) {
            dataSet->Cancel();
        }
        MoveFocus(false);
    } else if (code >= u'0' && code <= u'9') {
        const int digit = code - u'0';
        TDataSet* dataSet = DataSet();
        int64_t value = digit;
        // Digits extend the value only while the cursor is still on the record WriteInput last
        // wrote. Say the record shows 12 after input: typing 5 there writes 125, but after moving
        // to another record typing 5 writes 5.
        if (dataSet != nullptr && !dataSet->IsEmpty() && !lastInputBookmark_.empty() &&
            dataSet->GetBookmark() == lastInputBookmark_) {
            // The product is computed in int64_t so it cannot overflow before the range check. For
            // example, 214748364 × 10 + 8 = 2147483648, one above INT_MAX, and is refused.
            value = static_cast<int64_t>(InputValue()) * 10 + digit;
        }
        // A number beyond the integer range is no quantity: the key is lost.
        if (value > INT_MAX) return;
        WriteInput(static_cast<int>(value));
    } else {
        // Letters and all other printable keys extend the incremental find.
        FindStep(key);
    }
}

void TSearchDBGrid::DeleteInput() {
    const int column = InputColumn();
    // There is nothing to clear when no input column is set or the value already reads 0.
    // Otherwise the user confirms and 0 is written.
    if (column < 0 || InputValue() == 0) return;
    if (ShowMessageBox("Удалить значение ?", MsgBox::IconQuestion | MsgBox::OkCancel) ==
        MsgBox::IdOk) {
        WriteInput(0);
    }
}

// --- The input column
// ---------------------------------------------------------------------------------

int TSearchDBGrid::InputValue() const {
    TDataSet* dataSet = DataSet();
    // An empty set, a missing field or a null value all read as 0.
    if (dataSet == nullptr || dataSet->IsEmpty()) return 0;
    TField* field = model_->ColumnField(InputColumn());
    if (field == nullptr || field->IsNull()) return 0;
    // The field is read as a float and clamped into int range, so 3e10 gives INT_MAX. The cast
    // then truncates toward zero, so 2.7 gives 2.
    const double value = field->AsFloat();
    if (value >= INT_MAX) return INT_MAX;
    if (value <= INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

void TSearchDBGrid::WriteInput(int value) {
    // Typing a quantity ends any find in progress.
    HideFindPanel();
    TDataSet* dataSet = DataSet();
    if (dataSet == nullptr || dataSet->IsEmpty()) return;
    bool canInput = true;
    // OnCanInput can refuse the value before the record is touched.
    if (OnCanInput) OnCanInput(*this, value, canInput);
    if (!canInput) return;
    TField* field = model_->ColumnField(InputColumn());
    if (field == nullptr) return;
    // The record is put into edit if needed, written and posted at once, so every digit is stored
    // as soon as it is typed.
    if (!Editing(*dataSet)) dataSet->Edit();
    field->SetAsInteger(value);
    if (Editing(*dataSet)) dataSet->Post();
    // Remembering this record lets the next digit extend the value. Any other current record
    // starts a new one.
    lastInputBookmark_ = dataSet->GetBookmark();
}

// --- Incremental find
// ---------------------------------------------------------------------------------

void TSearchDBGrid::FindStep(QChar key) {
    TDataSet* dataSet = DataSet();
    if (dataSet == nullptr || dataSet->IsEmpty() || findPanel_ == nullptr) return;
    // The search runs in the find column, which is not necessarily the input column.
    TField* field = model_->ColumnField(FindColumnIndex());
    if (field == nullptr) return;
    // OnCanFind is asked only when the panel opens. Later keys extend the open find without asking
    // again.
    if (!findPanel_->isVisible()) {
        bool canFind = true;
        if (OnCanFind) OnCanFind(*this, key, canFind);
        if (!canFind) return;
        PlaceFindPanel();
        findPanel_->show();
        findPanel_->raise();
    }
    QString text = findPanel_->Text();
    if (key.unicode() == kBackspace) {
        text.chop(1);
    } else {
        // Letters are shown upper-cased in the panel. The matching itself ignores case.
        text += QString(key).toUpper();
    }
    bool found = false;
    {
        // Positioning for the find must not hide the panel.
        struct TLocating {
            bool& flag;
            // The destructor resets the flag, so it is cleared even when LocatePrefix throws.
            explicit TLocating(bool& f) : flag(f) { flag = true; }
            ~TLocating() { flag = false; }
        } locating(locating_);
        found = LocatePrefix(*field, text);
    }
    // A prefix that matches nothing beeps and keeps the panel's old text, so the typed character
    // is discarded. An empty text left by Backspace is always shown.
    if (found || text.isEmpty()) {
        findPanel_->SetText(text);
    } else {
        Beep();
    }
}

bool TSearchDBGrid::LocatePrefix(TField& field, const QString& text) {
    TDataSet* dataSet = DataSet();
    if (dataSet == nullptr) return false;
    auto* dbf = dynamic_cast<TDbfDataSet*>(dataSet);
    // A DBF table with a stored field uses its own case-insensitive, partial-key Locate. Each
    // spelling from YoSpellings is tried in turn until one hits.
    if (dbf != nullptr && !field.Calculated()) {
        // "Е" typed finds "Ё" and the other way round: the spelling as
        // typed first.
        for (const QString& spelling : YoSpellings(text)) {
            const QByteArray utf8 = spelling.toUtf8();
            if (dbf->Locate(field.FieldName(), {TFieldValue(utf8.toStdString())},
                            loCaseInsensitive | loPartialKey))
                return true;
        }
        return false;
    }
    // A calculated field or another cursor: record by record.
    const TBookmark start = dataSet->GetBookmark();
    dataSet->DisableControls();
    bool found = false;
    try {
        // The scan always starts from the first record, so the cursor lands on the first match of
        // the growing prefix, not the next one. Both sides pass through WithYoAsYe, so the
        // comparison treats Ё and Е alike.
        dataSet->First();
        while (!dataSet->Eof()) {
            if (WithYoAsYe(QString::fromUtf8(field.AsString()))
                    .startsWith(WithYoAsYe(text), Qt::CaseInsensitive)) {
                found = true;
                break;
            }
            dataSet->Next();
        }
        // Without a match the cursor returns to the record it started on.
        if (!found) dataSet->GotoBookmark(start);
    } catch (...) {
        // Controls are enabled again on both the normal and the exception path, and the exception
        // is then rethrown.
        dataSet->EnableControls();
        throw;
    }
    dataSet->EnableControls();
    return found;
}

// --- Focus
// --------------------------------------------------------------------------------------------

void TSearchDBGrid::MoveFocus(bool next) {
    // The owner is asked only when the grid itself holds focus.
    MoveFocusFrom(next, hasFocus(), 0);
}

void TSearchDBGrid::MoveFocusFrom(bool next, bool askOwner, int depth) {
    // OnCanFocusNext can stop the move. A grid reached further down the chain is never asked
    // through its own owner's handler.
    if (askOwner && OnCanFocusNext) {
        bool canFocus = true;
        OnCanFocusNext(*this, next, canFocus);
        if (!canFocus) return;
    }
    QWidget* target = next ? focusNext_ : focusPrev_;
    // A chain of grids that cannot take the focus ends somewhere.
    if (target == nullptr || depth > 16) return;
    QWidget* form = target->window();
    // The target may sit in another window, so that window is raised and activated first.
    if (form != QApplication::activeWindow()) {
        form->raise();
        form->activateWindow();
    }
    // A target on a hidden page would fail CanTakeFocus, so its pages are shown before the test.
    ShowPagesOf(target);
    if (CanTakeFocus(target)) {
        target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    } else if (auto* grid = qobject_cast<TSearchDBGrid*>(target)) {
        grid->MoveFocusFrom(next, false, depth + 1);
    }
}

bool TSearchDBGrid::focusNextPrevChild(bool next) {
    // With tabsMoveCells_ set and focus on the grid, Tab and Backtab step through the cells. At
    // the first or last cell, focus leaves the grid in the usual way.
    if (tabsMoveCells_ && hasFocus() && TabToCell(next)) return true;
    return QTableView::focusNextPrevChild(next);
}

bool TSearchDBGrid::TabToCell(bool next) {
    const QModelIndex current = currentIndex();
    if (!current.isValid()) return false;
    // The shown columns as the user sees them, left to right.
    const QHeaderView* titles = horizontalHeader();
    std::vector<int> columns;
    for (int visual = 0; visual < titles->count(); ++visual) {
        const int logical = titles->logicalIndex(visual);
        if (!titles->isSectionHidden(logical)) columns.push_back(logical);
    }
    // If the current column is hidden it is not in the list, and TabToCell returns false.
    const auto at = std::find(columns.begin(), columns.end(), current.column());
    if (at == columns.end()) return false;
    int row = current.row();
    int column = 0;
    // Past the last shown column, Tab wraps to the first shown column of the next row. For
    // example, with columns 2, 0, 3 shown in that order, Tab from row 4 column 3 goes to row 5
    // column 2. Backtab mirrors this.
    if (next) {
        if (at + 1 != columns.end()) {
            column = *(at + 1);
        } else {
            if (row + 1 >= model_->rowCount()) return false;
            ++row;
            column = columns.front();
        }
    } else {
        if (at != columns.begin()) {
            column = *(at - 1);
        } else {
            if (row == 0) return false;
            --row;
            column = columns.back();
        }
    }
    const QModelIndex target = model_->index(row, column);
    // With rowSelect_ set, the whole row is selected along with the new current cell.
    selectionModel()->setCurrentIndex(
        target, QItemSelectionModel::ClearAndSelect |
                    (rowSelect_ ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate));
    scrollTo(target, QAbstractItemView::EnsureVisible);
    return true;
}

void TSearchDBGrid::focusInEvent(QFocusEvent* event) {
    QTableView::focusInEvent(event);
    // The grid that gains focus takes over an already open find dialog, so the next find searches
    // it.
    AttachFindDialog();
}

void TSearchDBGrid::focusOutEvent(QFocusEvent* event) {
    QTableView::focusOutEvent(event);
    // Losing focus always closes the find panel.
    HideFindPanel();
    // Disabled while focused: the focus goes backward.
    if (!isEnabled()) RunGuarded([&] { MoveFocusFrom(false, true, 0); });
}

// --- Mouse
// --------------------------------------------------------------------------------------------

void TSearchDBGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    QTableView::mouseDoubleClickEvent(event);
    RunGuarded([&] {
        if (OnDblClick) OnDblClick(*this);
        // After the owner's handler runs, focus moves forward just as Enter would move it.
        MoveFocus(true);
    });
}

void TSearchDBGrid::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    // A purely horizontal scroll stays with the table view.
    if (delta == 0) {
        QTableView::wheelEvent(event);
        return;
    }
    const bool up = delta > 0;
    bool handled = false;
    RunGuarded([&] {
        if (OnMouseWheel) OnMouseWheel(*this, up, handled);
        if (handled) return;
        if (focusPolicy() != Qt::NoFocus && isEnabled()) setFocus(Qt::MouseFocusReason);
        // Each notch moves the current record by one. The event is accepted only if the cursor
        // moved, so at the first or last record it passes on to the parent.
        if (TDataSet* dataSet = DataSet()) handled = dataSet->MoveBy(up ? -1 : 1) != 0;
    });
    event->setAccepted(handled);
}
