#pragma once
// The status bar of the main window: six panels side by side with fixed
// widths (0 hides a panel): price-list date, markup, deferral, retail markup,
// order sum, ordered lines. When the window is too narrow for all of them,
// the client's terms go first, then the date; the sum and lines stay.

#include <array>

#include <QStatusBar>

class QLabel;

class TStatusPanels : public QStatusBar {
    Q_OBJECT
public:
    explicit TStatusPanels(QWidget* parent = nullptr);

    static constexpr int kCount = 6;
    void SetText(int panel, const QString& text);
    QString Text(int panel) const;
    void SetWidth(int panel, int width);
    int Width(int panel) const;
    QLabel* Panel(int panel) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void FitPanels();

    std::array<QLabel*, kCount> panels_{};
    std::array<int, kCount> widths_{};
};
