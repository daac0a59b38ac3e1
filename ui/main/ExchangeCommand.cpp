#include "ui/main/ExchangeCommand.h"

#include "common/MessageBox.h"
#include "store/DModule.h"

namespace {

// This build has no exchange session yet: the commands say so and do nothing.
void ShowExchangeMissing() {
    ShowMessageBox("Сеанс связи в этой версии программы недоступен.", MsgBox::IconInformation);
}

}  // namespace

void RunExchange(TDM&, int actions) {
    if (actions == 0) return;
    ShowExchangeMissing();
}

void RunChosenExchange(TDM&) {
    ShowExchangeMissing();
}
