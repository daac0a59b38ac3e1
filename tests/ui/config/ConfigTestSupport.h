#pragma once
// Ground for the configuration dialogs' tests: a demo data folder with its
// data module, a modal runner installed for the dialogs opened in turn, and
// screenshots into the build folder.

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QPixmap>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/store/StoreTestSupport.h"
#include "ui/config/ModalRunner.h"

// Installs a runner for the dialogs shown through RunModal while it lives;
// the runner shows the dialog, lets the test act on it, and returns its result
// (a dialog the test left open counts as cancelled).
class TModalScope {
public:
    explicit TModalScope(std::function<void(QDialog&)> act)
        : previous_(SetModalRunner([act](QDialog& dialog) {
              dialog.show();
              QApplication::processEvents();
              act(dialog);
              if (dialog.isVisible()) dialog.reject();
              return dialog.result();
          })) {}
    ~TModalScope() { SetModalRunner(previous_); }
    TModalScope(const TModalScope&) = delete;
    TModalScope& operator=(const TModalScope&) = delete;

private:
    TModalRunner previous_;
};

// Types the text into the widget key by key, as a user does (any letters,
// Cyrillic ones too).
inline void TypeText(QWidget* widget, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// Saves a picture of the widget as screenshots/name.png in the build folder.
inline void SaveScreenshot(QWidget& widget, const std::string& name) {
    const QString folder = QString(MIRVAK_BINARY_DIR) + "/screenshots";
    QDir().mkpath(folder);
    QApplication::processEvents();
    widget.grab().save(folder + "/" + QString::fromStdString(name) + ".png");
}

// The texts of the boxes shown since the port was last cleared.
inline std::vector<std::string> BoxTexts(TScriptedPort& port) {
    std::vector<std::string> texts;
    for (const auto& box : port.Boxes()) texts.push_back(box.text);
    return texts;
}
