#pragma once
// Answers a modal dialog the code under test opens with exec(): a timer
// looks for the active modal widget of the class wanted every few
// milliseconds and, when it shows, runs the test's action on it once (the
// action clicks a button or calls done()). The helper's lifetime bounds the
// watch; Seen() tells whether the dialog came.

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

template <class TDialog>
class TWhenModal {
public:
    explicit TWhenModal(std::function<void(TDialog&)> action) : action_(std::move(action)) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<TDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible()) return;
            timer_.stop();
            ++seen_;
            action_(*dialog);
        });
        timer_.start();
    }
    int Seen() const { return seen_; }
    // Watches again for the next dialog of the class.
    void Rearm() { timer_.start(); }

private:
    std::function<void(TDialog&)> action_;
    QTimer timer_;
    int seen_ = 0;
};
