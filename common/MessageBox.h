#pragma once
// Questions and notices to the user. The flags combine an icon and a set of
// buttons (question icon, Yes/No/Cancel) and the result names the button
// pressed; their numeric values are fixed, because settings files and scripted
// test answers carry them.

#include <string>
#include <string_view>
#include <vector>

namespace MsgBox {

// Button sets (low four bits).
inline constexpr unsigned Ok = 0x0;
inline constexpr unsigned OkCancel = 0x1;
inline constexpr unsigned AbortRetryIgnore = 0x2;
inline constexpr unsigned YesNoCancel = 0x3;
inline constexpr unsigned YesNo = 0x4;
inline constexpr unsigned RetryCancel = 0x5;
// Icons (bits 0x70).
inline constexpr unsigned IconError = 0x10;
inline constexpr unsigned IconQuestion = 0x20;
inline constexpr unsigned IconWarning = 0x30;
inline constexpr unsigned IconInformation = 0x40;
// The default button (bits 0x300); the first button when none is given.
inline constexpr unsigned DefButton2 = 0x100;
inline constexpr unsigned DefButton3 = 0x200;

// The button pressed.
enum Result : int {
    IdOk = 1,
    IdCancel = 2,
    IdAbort = 3,
    IdRetry = 4,
    IdIgnore = 5,
    IdYes = 6,
    IdNo = 7,
};

}  // namespace MsgBox

// The caption of a box by its icon bits, tested in this order: 0x40
// "Информация", 0x30 "Внимание", 0x20 "Запрос", 0x10 "Ошибка"; no icon bit
// gives an empty caption.
std::string MessageBoxCaption(unsigned flags);

// The buttons of the flags' button set, left to right (an unknown set is OK
// alone), and the one that is the default.
std::vector<MsgBox::Result> MessageBoxButtons(unsigned flags);
MsgBox::Result MessageBoxDefaultButton(unsigned flags);

// The application's title: the caption of the standard error box.
inline constexpr std::string_view kApplicationTitle = "Программа электронного заказа";

// The standard error box: the application's title as caption, stop icon, OK.
void ShowErrorBox(std::string_view text);

// Shows a box with the caption of its icon through the user-interface port
// (UserInterfacePort.h) and returns the button pressed.
int ShowMessageBox(std::string_view text, unsigned flags);
// The same with a caption of the caller's (for the boxes that name their own).
int ShowMessageBox(std::string_view text, std::string_view caption, unsigned flags);
