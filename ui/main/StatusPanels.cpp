#include "ui/main/StatusPanels.h"

#include <algorithm>

#include <QLabel>

namespace {

struct TPanelStart {
    const char* text;
    int width;
};

constexpr std::array<TPanelStart, TStatusPanels::kCount> kPanels{{
    {"Прайс-лист: 01.01.2001", 130},
    {"Наценка: 0%", 90},
    {"Отсрочка: 0 дней", 110},
    {"Розн. наценка: 0%", 120},
    {"Сумма: 0,00 р.", 130},
    {"Позиций: 0", 50},
}};

}  // namespace

TStatusPanels::TStatusPanels(QWidget* parent) : QStatusBar(parent) {
    setObjectName(QStringLiteral("StatusBar"));
    setSizeGripEnabled(true);
    for (int i = 0; i < kCount; ++i) {
        auto* label = new QLabel(QString::fromUtf8(kPanels[static_cast<size_t>(i)].text), this);
        label->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        label->setFrameShape(QFrame::StyledPanel);
        label->setFrameShadow(QFrame::Sunken);
        label->setContentsMargins(2, 0, 2, 0);
        panels_[static_cast<size_t>(i)] = label;
        // The last panel reaches to the end of the bar.
        addWidget(label, i == kCount - 1 ? 1 : 0);
        SetWidth(i, kPanels[static_cast<size_t>(i)].width);
    }
}

QLabel* TStatusPanels::Panel(int panel) const {
    return panels_.at(static_cast<size_t>(panel));
}

void TStatusPanels::SetText(int panel, const QString& text) {
    Panel(panel)->setText(text);
    Panel(panel)->setToolTip(text);
}

QString TStatusPanels::Text(int panel) const {
    return Panel(panel)->text();
}

void TStatusPanels::SetWidth(int panel, int width) {
    widths_.at(static_cast<size_t>(panel)) = width;
    QLabel* label = Panel(panel);
    if (width <= 0) {
        label->hide();
        FitPanels();
        return;
    }
    // The design widths are for the original 8-point font: they grow with the
    // font, so that the texts fit at any size.
    const int scaled = width * std::max(fontMetrics().averageCharWidth(), 5) / 5;
    if (panel == kCount - 1)
        label->setMinimumWidth(scaled);
    else
        label->setFixedWidth(scaled);
    FitPanels();
}

void TStatusPanels::resizeEvent(QResizeEvent* event) {
    QStatusBar::resizeEvent(event);
    FitPanels();
}

void TStatusPanels::FitPanels() {
    // A narrow window keeps what matters most: the order's sum and lines,
    // then the price list's date, then the client's terms.
    static constexpr int kPriority[] = {4, 5, 0, 1, 2, 3};
    int room = width() - (isSizeGripEnabled() ? 24 : 4);
    for (const int panel : kPriority) {
        QLabel* label = Panel(panel);
        if (label == nullptr) continue;  // still being made
        if (widths_.at(static_cast<size_t>(panel)) <= 0) {
            label->hide();
            continue;
        }
        const int need = label->minimumWidth() + 6;
        const bool fits = need <= room;
        if (fits) room -= need;
        label->setVisible(fits);
    }
}

int TStatusPanels::Width(int panel) const {
    return widths_.at(static_cast<size_t>(panel));
}
