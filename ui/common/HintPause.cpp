/*
 * Replaces the application's style with a proxy style that answers a zero tooltip wake-up delay
 * and passes every other hint on.
 */
#include "ui/common/HintPause.h"

#include <QApplication>
#include <QProxyStyle>

namespace {

class THintStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == QStyle::SH_ToolTip_WakeUpDelay) return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

}  // namespace

void ShowHintsWithoutPause() {
    // The style is handed over to the application and is not deleted here.
    QApplication::setStyle(new THintStyle);
}
