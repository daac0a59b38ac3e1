/*
 * Drives windows through Qt's test events as a user would and reads back what the screen shows.
 * Keys go to a target chosen again for every key: a popup first, then the focus widget, then the
 * active window. Clicks go through ClickAt, which checks by position which widget lies under the
 * point and refuses the click when another widget covers the target. The readers search a window's
 * visible children by object name or column title, and WaitActive keeps a per-window timestamp in
 * a dynamic property and a count of reactivation requests.
 */
#include "tests/userlevel/UserLevel.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QStatusBar>
#include <QTest>
#include <QDateTime>
#include <QWindow>
#include <algorithm>

namespace userlevel {

QWidget* ActiveWindow() {
    // A modal window comes before a popup, and a popup before the plain active window.
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    if (QWidget* popup = QApplication::activePopupWidget()) return popup;
    return QApplication::activeWindow();
}

QWidget* KeyTarget() {
    // An open popup takes keys ahead of the focus widget behind it.
    if (QWidget* popup = QApplication::activePopupWidget()) return popup;
    if (QWidget* focus = QApplication::focusWidget()) return focus;
    return ActiveWindow();
}

void Press(int key, Qt::KeyboardModifiers modifiers) {
    QWidget* target = KeyTarget();
    if (!target) return;
    QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
}

void Type(const QString& text) {
    // The target is found again for each character, because one key may move the focus or open a
    // window.
    for (const QChar ch : text) {
        QWidget* target = KeyTarget();
        if (!target) return;
        int key = Qt::Key_unknown;
        // An ASCII letter or digit uses its uppercase code as the Qt key, so 'a' and 'A' both send
        // Key_A while the text keeps the case. Any other character, such as Cyrillic, goes as
        // Key_unknown carrying its text, and a newline goes as Return with no text.
        if (ch.unicode() < 128 && ch.isLetterOrNumber()) key = ch.toUpper().unicode();
        else if (ch == QLatin1Char(' ')) key = Qt::Key_Space;
        else if (ch == QLatin1Char('\n')) key = Qt::Key_Return;
        QTest::sendKeyEvent(QTest::Click, target, static_cast<Qt::Key>(key),
                            ch == QLatin1Char('\n') ? QString() : QString(ch), Qt::NoModifier);
    }
}

namespace {

bool Shows(QWidget* widget) {
    // visibleRegion is empty when the widget is wholly clipped, so such a widget counts as not
    // shown.
    return widget && widget->isVisible() && widget->isEnabled() && !widget->visibleRegion().isEmpty();
}

QString Caption(const QAbstractButton* button) {
    QString text = button->text();
    // The mnemonic marker is dropped, so "&Save" matches "Save".
    text.remove(QLatin1Char('&'));
    return text;
}

// The widget under a point of the window, and the click there.
bool ClickAt(QWidget* window, QWidget* expected, const QPoint& inWindow, bool twice) {
    // childAt gives the deepest child at the point. A hit on expected or on something inside it
    // counts; any other widget means expected is covered, and then nothing is clicked.
    QWidget* hit = window->childAt(inWindow);
    if (!hit) hit = window;
    if (hit != expected && !expected->isAncestorOf(hit)) return false;
    const QPoint local = hit->mapFrom(window, inWindow);
    if (twice)
        QTest::mouseDClick(hit, Qt::LeftButton, Qt::NoModifier, local);
    else
        QTest::mouseClick(hit, Qt::LeftButton, Qt::NoModifier, local);
    return true;
}

}  // namespace

QWidget* FindButton(QWidget* window, const QString& text) {
    if (!window) return nullptr;
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
        if (Shows(button) && (Caption(button) == text || button->objectName() == text)) return button;
    return nullptr;
}

bool ClickOn(QWidget* widget) {
    if (!Shows(widget)) return false;
    QWidget* window = widget->window();
    // Aims at the widget's centre, given in window coordinates.
    return ClickAt(window, widget, widget->mapTo(window, widget->rect().center()), false);
}

bool ClickButton(const QString& text, QWidget* window) {
    return ClickOn(FindButton(window ? window : ActiveWindow(), text));
}

bool ClickCell(QAbstractItemView* view, int row, int column, bool twice) {
    if (!view || !Shows(view->viewport())) return false;
    const QRect cell = view->visualRect(view->model()->index(row, column));
    // visualRect is in viewport coordinates. Clipping it to the viewport lets a partly
    // scrolled-away cell be clicked in its visible part, while a cell wholly out of view gives an
    // empty rectangle and false.
    const QRect shown = cell.intersected(view->viewport()->rect());
    if (shown.isEmpty()) return false;
    QWidget* window = view->window();
    return ClickAt(window, view->viewport(), view->viewport()->mapTo(window, shown.center()), twice);
}

QAbstractItemView* VisibleView(QWidget* window, const QString& objectName) {
    if (!window) return nullptr;
    // Only the first visible view is returned; hidden views of the same name, such as those on
    // other pages, are skipped.
    for (QAbstractItemView* view : window->findChildren<QAbstractItemView*>(objectName))
        if (view->isVisible()) return view;
    return nullptr;
}

int ColumnByTitle(QAbstractItemView* view, const QString& title) {
    if (!view || !view->model()) return -1;
    const auto* model = view->model();
    for (int column = 0; column < model->columnCount(); ++column)
        if (model->headerData(column, Qt::Horizontal).toString().trimmed() == title) return column;
    return -1;
}

QString CellText(QAbstractItemView* view, const QString& title, int row) {
    const int column = ColumnByTitle(view, title);
    if (column < 0) return {};
    // A negative row means the current row; when there is none as well, the result is empty.
    if (row < 0) row = CurrentRow(view);
    if (row < 0) return {};
    return view->model()->index(row, column).data().toString().trimmed();
}

QStringList ColumnTexts(QAbstractItemView* view, const QString& title) {
    QStringList texts;
    const int column = ColumnByTitle(view, title);
    if (column < 0) return texts;
    for (int row = 0; row < view->model()->rowCount(); ++row)
        texts << view->model()->index(row, column).data().toString().trimmed();
    return texts;
}

int CurrentRow(QAbstractItemView* view) {
    return view && view->currentIndex().isValid() ? view->currentIndex().row() : -1;
}

QString LabelText(QWidget* window, const QString& objectName) {
    if (!window) return {};
    for (QLabel* label : window->findChildren<QLabel*>(objectName))
        if (label->isVisible()) return label->text();
    return {};
}

QString EditText(QWidget* window, const QString& objectName) {
    if (!window) return {};
    for (QWidget* widget : window->findChildren<QWidget*>(objectName)) {
        if (!widget->isVisible()) continue;
        if (auto* line = qobject_cast<QLineEdit*>(widget)) return line->text();
        if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) return plain->toPlainText();
        if (auto* rich = qobject_cast<QTextEdit*>(widget)) return rich->toPlainText();
    }
    return {};
}

QStringList StatusTexts(QWidget* window) {
    QStringList texts;
    if (!window) return texts;
    for (QStatusBar* bar : window->findChildren<QStatusBar*>()) {
        if (!bar->isVisible()) continue;
        QList<QLabel*> labels;
        for (QLabel* label : bar->findChildren<QLabel*>())
            if (label->isVisible()) labels << label;
        // Labels are ordered by their x position within the bar, so the texts read left to right;
        // the bar's temporary message comes last.
        std::sort(labels.begin(), labels.end(), [bar](QLabel* a, QLabel* b) {
            return a->mapTo(bar, QPoint()).x() < b->mapTo(bar, QPoint()).x();
        });
        for (QLabel* label : labels) texts << label->text();
        if (!bar->currentMessage().isEmpty()) texts << bar->currentMessage();
    }
    return texts;
}

namespace {
// One count for the whole process, spread across all windows.
int reactivations = 0;
}

bool WaitActive(QWidget* window, int ms) {
    const auto active = [window] {
        // Another modal window being active keeps this window from counting as active.
        return QApplication::activeWindow() == window &&
               (!QApplication::activeModalWidget() || QApplication::activeModalWidget() == window);
    };
    // The first wait lasts at most one second, whatever ms is.
    if (ms > 0) WaitFor(active, std::min(ms, 1000));
    if (active()) {
        window->setProperty("userLevelWaitingSince", QVariant());
        return true;
    }
    // How long the window has waited for the window manager, over calls.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The time of the first failure is kept on the window itself, so the one-second grace adds up
    // over calls. For example, the first failing call only stamps the time and returns false; a
    // later call made at least 1000 ms after that stamp may request activation.
    if (!window->property("userLevelWaitingSince").isValid()) window->setProperty("userLevelWaitingSince", now);
    if (now - window->property("userLevelWaitingSince").toLongLong() < 1000) return false;
    // Nothing of the program is active: the window system left the focus
    // nowhere. A click on the window's title bar would bring it to the front.
    if (!QApplication::activeWindow() && window->windowHandle()) {
        window->setProperty("userLevelWaitingSince", QVariant());
        ++reactivations;
        window->windowHandle()->requestActivate();
    }
    // With ms of zero or less this returns false even after a request, leaving the next call to
    // see the result.
    return ms > 0 && WaitFor(active, ms);
}

int Reactivations() { return reactivations; }

bool WaitFor(const std::function<bool()>& condition, int ms) {
    // qWaitFor keeps processing events between checks of the condition.
    return QTest::qWaitFor(condition, ms);
}

}  // namespace userlevel
