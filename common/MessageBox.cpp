/*
 * Derives a box's caption, buttons and default button from its flags and sends every box to the
 * current user-interface port; the one-argument ShowMessageBox takes its caption from the icon
 * bits, and ShowErrorBox passes the application title instead.
 */
#include "common/MessageBox.h"

#include "common/UserInterfacePort.h"

std::string MessageBoxCaption(unsigned flags) {
    // The icons are tested from the widest down because 0x30 holds the bits of both 0x10 and 0x20:
    // flags 0x30 stop at "Внимание", while 0x10 passes only the last test.
    if ((flags & MsgBox::IconInformation) == MsgBox::IconInformation) return "Информация";
    if ((flags & MsgBox::IconWarning) == MsgBox::IconWarning) return "Внимание";
    if ((flags & MsgBox::IconQuestion) == MsgBox::IconQuestion) return "Запрос";
    if ((flags & MsgBox::IconError) == MsgBox::IconError) return "Ошибка";
    return "";
}

std::vector<MsgBox::Result> MessageBoxButtons(unsigned flags) {
    using namespace MsgBox;
    switch (flags & 0xF) {
        case OkCancel:
            return {IdOk, IdCancel};
        case AbortRetryIgnore:
            return {IdAbort, IdRetry, IdIgnore};
        case YesNoCancel:
            return {IdYes, IdNo, IdCancel};
        case YesNo:
            return {IdYes, IdNo};
        case RetryCancel:
            return {IdRetry, IdCancel};
        default:
            return {IdOk};
    }
}

MsgBox::Result MessageBoxDefaultButton(unsigned flags) {
    const std::vector<MsgBox::Result> buttons = MessageBoxButtons(flags);
    // Bits 8-9 index the button set, so YesNo|DefButton2 gives IdNo; an index past the set, as
    // with Ok|DefButton3, falls back to the first button.
    const size_t index = (flags >> 8) & 0x3;
    return index < buttons.size() ? buttons[index] : buttons[0];
}

int ShowMessageBox(std::string_view text, unsigned flags) {
    return ShowMessageBox(text, MessageBoxCaption(flags), flags);
}

int ShowMessageBox(std::string_view text, std::string_view caption, unsigned flags) {
    return CurrentUserInterface().MessageBox(std::string(text), std::string(caption), flags);
}

void ShowErrorBox(std::string_view text) {
    ShowMessageBox(text, kApplicationTitle, MsgBox::IconError | MsgBox::Ok);
}
