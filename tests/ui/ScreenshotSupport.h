#pragma once
// Pictures of windows for the screenshot test (ctest ui_screenshots, under a
// virtual X server): saved into the folder MIRVAK_SCREENSHOT_DIR names.

#include <gtest/gtest.h>

#include <cstdio>

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QString>
#include <QTest>
#include <QWidget>

// The pictures' folder, made when missing; empty when the variable is unset
// (the test then skips).
inline QString ScreenshotFolder() {
    const QString folder = qEnvironmentVariable("MIRVAK_SCREENSHOT_DIR");
    if (!folder.isEmpty()) QDir().mkpath(folder);
    return folder;
}

// Saves the window as it is painted once pending events are done.
inline void SaveScreenshot(QWidget& window, const QString& folder, const char* name) {
    QCoreApplication::processEvents();
    QTest::qWait(150);
    const QPixmap picture = window.grab();
    ASSERT_FALSE(picture.isNull());
    const QString file = QDir(folder).filePath(QString::fromLatin1(name));
    ASSERT_TRUE(picture.save(file, "PNG")) << file.toStdString();
    std::printf("screenshot: %s\n", file.toLocal8Bit().constData());
}
