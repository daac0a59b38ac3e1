/*
 * Polls the application every 300 ms once started. Each modal message box that appears is saved as
 * a numbered screen grab beside the target file and dismissed through its default button, or its
 * first button when there is no default. After four quiet ticks in a row with the window visible
 * and no modal widget open, the window itself is saved and closed. Two shared counters captured by
 * the timer's lambda keep the question number and the quiet ticks across calls.
 */
#include "ui/main/ScreenshotMode.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include "ui/common/Guard.h"

namespace {

// Example: the file /tmp/shot.png with number 2 gives /tmp/shot-question2.png.
QString QuestionFile(const QString& file, int number) {
    const QFileInfo info(file);
    return info.path() + QLatin1Char('/') + info.completeBaseName() +
           QStringLiteral("-question%1.png").arg(number);
}

bool SaveScreen(const QWidget& window, const QString& file) {
    QScreen* screen = window.screen();
    if (!screen) return false;
    // Grabs the screen region covered by the window's frame, title bar included, rather than
    // rendering the widget. Returns false without a screen or when saving fails.
    return screen->grabWindow(0, window.frameGeometry().x(), window.frameGeometry().y(),
                              window.frameGeometry().width(), window.frameGeometry().height())
        .save(file, "PNG");
}

}  // namespace

void StartScreenshotMode(QWidget& window, const QString& file) {
    auto* timer = new QTimer(&window);
    timer->setInterval(300);
    auto questions = std::make_shared<int>(0);
    auto quiet = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, &window, [&window, file, timer, questions, quiet] {
        RunGuarded([&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                *quiet = 0;
                ++*questions;
                const QString name = QuestionFile(file, *questions);
                if (SaveScreen(window, name)) std::printf("screenshot: %s\n", qPrintable(name));
                QAbstractButton* button = box->defaultButton();
                if (!button && !box->buttons().isEmpty()) button = box->buttons().front();
                if (button) button->click();
                return;
            }
            if (QApplication::activeModalWidget() || !window.isVisible()) return;
            // The start-up is over once nothing has been asked for a while.
            if (++*quiet < 4) return;
            timer->stop();
            if (window.grab().save(file, "PNG")) std::printf("screenshot: %s\n", qPrintable(file));
            std::fflush(stdout);
            window.close();
        });
    });
    timer->start();
}
