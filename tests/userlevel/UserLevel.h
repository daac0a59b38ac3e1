#pragma once
// User-level tests: the program driven as a person drives it. Keys go to the
// widget that has the focus (QApplication::focusWidget(), else the active
// modal window), clicks land at the place on screen where a visible button,
// tool button or grid cell shows (whatever covers that place gets the click),
// and results are read from the screen: the visible grid's cells, labels, the
// status bar. Nothing here moves the focus, calls a window's own functions
// or reaches the data behind the windows.

#include <QString>
#include <QStringList>
#include <functional>

class QAbstractItemView;
class QWidget;

namespace userlevel {

// The active modal window, else the active window; nullptr when none.
QWidget* ActiveWindow();
// The widget the keys go to: the focus widget, else the active window.
QWidget* KeyTarget();

// One key (with modifiers) pressed and released on the key target.
void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Text typed character by character (Cyrillic too), each to the key target
// of that moment.
void Type(const QString& text);

// A visible, enabled button or tool button of the window whose caption (the
// "&" of a mnemonic left out) or object name is text; nullptr when none.
QWidget* FindButton(QWidget* window, const QString& text);
// Clicks the place where the widget shows in its window: the widget found
// there gets the click. False when the widget is hidden, disabled or covered
// by another one.
bool ClickOn(QWidget* widget);
// FindButton, then ClickOn; window nullptr: the active window.
bool ClickButton(const QString& text, QWidget* window = nullptr);
// Clicks (or double-clicks) the visible cell; false when it is out of view.
bool ClickCell(QAbstractItemView* view, int row, int column, bool twice = false);

// The visible item view of that object name in the window; nullptr when none.
QAbstractItemView* VisibleView(QWidget* window, const QString& objectName);
// The column whose title the view shows; -1 when none.
int ColumnByTitle(QAbstractItemView* view, const QString& title);
// The text the view shows in a cell (trimmed); the current row's when row < 0.
QString CellText(QAbstractItemView* view, const QString& title, int row = -1);
// Every row's text of that column, in the view's order.
QStringList ColumnTexts(QAbstractItemView* view, const QString& title);
// The current row of the view; -1 when none.
int CurrentRow(QAbstractItemView* view);

// The text of a visible label of that object name; empty when none shows.
QString LabelText(QWidget* window, const QString& objectName);
// The text of a visible line or text edit of that object name.
QString EditText(QWidget* window, const QString& objectName);
// The texts of the visible labels of the window's status bar, left to right.
QStringList StatusTexts(QWidget* window);

// Waits until the window is the active one again (after a modal window
// closed). Where the window manager leaves no window active, the window is
// brought to the front as a click on its title bar does (the window system's
// activation, not the program's); Reactivations() counts those.
bool WaitActive(QWidget* window, int ms = 10000);
int Reactivations();

// Lets the program run until the condition holds; false after ms.
bool WaitFor(const std::function<bool()>& condition, int ms = 10000);

}  // namespace userlevel
