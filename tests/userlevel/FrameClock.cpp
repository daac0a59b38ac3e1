/*
 * Measures the time from an input to the next finished paint of one widget. An event filter runs
 * the widget's paint itself and records the time right after it, while Measure sends the input and
 * keeps processing events until that time appears or the timeout passes. Successful timings build
 * up in samples_, which Percentile reads by nearest rank.
 */
#include "tests/userlevel/FrameClock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace userlevel {

// The filter is installed when the clock is made and stays on the widget until the clock is
// destroyed.
TFrameClock::TFrameClock(QWidget* watched) : watched_(watched) { watched_->installEventFilter(this); }

TFrameClock::~TFrameClock() {
    if (watched_) watched_->removeEventFilter(this);
}

bool TFrameClock::eventFilter(QObject* watched, QEvent* event) {
    if (watched != watched_ || event->type() != QEvent::Paint) return false;
    // The widget paints now; the time is taken once it has done so.
    const bool handled = static_cast<QObject*>(watched_)->event(event);
    painted_ = true;
    paintedAt_ = std::chrono::steady_clock::now();
    return handled;
}

double TFrameClock::Measure(const std::function<void()>& input, int timeoutMs) {
    // Pending events, paints included, run before painted_ is cleared, so a paint that was already
    // queued is not counted for this input.
    QCoreApplication::processEvents();
    painted_ = false;
    const auto start = std::chrono::steady_clock::now();
    input();
    const auto deadline = start + std::chrono::milliseconds(timeoutMs);
    while (!painted_ && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // A timeout returns -1 and adds no sample.
    if (!painted_) return -1;
    const double ms = std::chrono::duration<double, std::milli>(paintedAt_ - start).count();
    samples_.push_back(ms);
    return ms;
}

double TFrameClock::Percentile(double p) const {
    if (samples_.empty()) return 0;
    std::vector<double> sorted = samples_;
    std::sort(sorted.begin(), sorted.end());
    // Nearest rank, worked: with 10 samples, p = 90 gives rank 9 and sorted[8]; p = 0 gives rank 0
    // and index 0; any p above 100 is clamped to the last sample.
    const size_t rank = static_cast<size_t>(std::ceil(p / 100.0 * static_cast<double>(sorted.size())));
    return sorted[std::min(sorted.size() - 1, rank == 0 ? 0 : rank - 1)];
}

}  // namespace userlevel
