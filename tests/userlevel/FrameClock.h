#pragma once
// Time from an input event to the painted frame: the input is sent, the
// program runs until the watched widget has finished painting, and the time
// between is one sample.

#include <QObject>
#include <chrono>
#include <functional>
#include <vector>

class QWidget;

namespace userlevel {

class TFrameClock : public QObject {
public:
    explicit TFrameClock(QWidget* watched);
    ~TFrameClock() override;

    // Milliseconds from before input() to the end of the watched widget's
    // next paint; negative when nothing was painted within timeoutMs.
    double Measure(const std::function<void()>& input, int timeoutMs = 5000);
    const std::vector<double>& Samples() const { return samples_; }
    // The p-th percentile (0..100) of the samples; 0 without samples.
    double Percentile(double p) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* watched_;
    bool painted_ = false;
    std::chrono::steady_clock::time_point paintedAt_;
    std::vector<double> samples_;
};

}  // namespace userlevel
