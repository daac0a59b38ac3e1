/*
 * Saves a window's normal geometry and a 0/1/2 state code into an INI section, and reads them
 * back. On loading, the size is clamped to the window's minimum, and the window is recentred on
 * the primary screen when its rectangle touches no screen.
 */
#include "ui/main/WindowPlacement.h"

#include <algorithm>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "common/IniFile.h"

void SaveWindowPlacement(TIniFile& ini, std::string_view section, const QWidget& window) {
    // normalGeometry keeps the restored size of a maximised window; when it is invalid, the
    // current geometry is used instead.
    const QRect normal = window.normalGeometry().isValid() ? window.normalGeometry()
                                                           : window.geometry();
    ini.WriteInteger(section, "Left", normal.x());
    ini.WriteInteger(section, "Top", normal.y());
    ini.WriteInteger(section, "Width", normal.width());
    ini.WriteInteger(section, "Height", normal.height());
    const Qt::WindowStates state = window.windowState();
    ini.WriteInteger(section, "State",
                     state & Qt::WindowMaximized ? 2 : state & Qt::WindowMinimized ? 1 : 0);
}

void LoadWindowPlacement(TIniFile& ini, std::string_view section, QWidget& window) {
    const int width = ini.ReadInteger(section, "Width", 0);
    const int height = ini.ReadInteger(section, "Height", 0);
    if (width <= 0 || height <= 0) return;
    QRect rect(ini.ReadInteger(section, "Left", window.x()), ini.ReadInteger(section, "Top", window.y()),
               std::max(width, window.minimumWidth()), std::max(height, window.minimumHeight()));
    bool visible = false;
    // Example: a rectangle at x=3000 with only one 1920-wide screen intersects nothing, so it is
    // moved to that screen's centre and keeps its size.
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->availableGeometry().intersects(rect)) visible = true;
    if (!visible && QGuiApplication::primaryScreen())
        rect.moveCenter(QGuiApplication::primaryScreen()->availableGeometry().center());
    window.setGeometry(rect);
    // A window that was minimised comes back normal: the program starts to be seen.
    if (ini.ReadInteger(section, "State", 0) == 2) window.setWindowState(Qt::WindowMaximized);
}
