#pragma once
// A window's position, size and state kept in the program's INI file (the
// data folder's file named like the program, with ".ini"), one section per
// window named after its class ("TMainForm"): Left, Top, Width, Height of the
// normal geometry and State (0 normal, 1 minimised, 2 maximised).

#include <string_view>

class QWidget;
class TIniFile;

void SaveWindowPlacement(TIniFile& ini, std::string_view section, const QWidget& window);
// Leaves the window as it is when the section holds no usable size; a
// position off every screen is moved back onto the primary screen.
void LoadWindowPlacement(TIniFile& ini, std::string_view section, QWidget& window);
