/*
 * Ties the exchange dialogs together. AskExchangeActions shows the actions dialog and returns its
 * action set, or 0 when it is cancelled. RunExchangeWindow runs an interactive exchange under the
 * window, supplying the order chooser for send confirmation and the result dialog.
 * RunChosenExchangeWindow chains both and runs nothing for 0.
 */
#include "ui/exchange/ExchangeWindows.h"

#include "exchange/Exchange.h"
#include "store/DModule.h"
#include "ui/exchange/ExchActionsForm.h"
#include "ui/exchange/ExchResultForm.h"
#include "ui/exchange/ExchangeForm.h"
#include "ui/orders/OrderDialogs.h"

int AskExchangeActions(TDM& dm, QWidget* parent) {
    TExchActionsForm form(TExchActionsForm::DefaultsOf(dm), parent);
    return form.exec() == QDialog::Accepted ? form.ActionSet() : 0;
}

bool RunExchangeWindow(TDM& dm, int actions, QWidget* parent, TProgramRunFlags* flags) {
    TExchangeForm window(parent);
    window.OnConfirmOrderSending = [&dm, parent] {
        // Sending is confirmed only when the user chose an order; an empty choice refuses it.
        return !ChooseOrder(dm, parent, TOpenOrderMode::Send).empty();
    };
    window.OnShowResult = [&dm, parent](const std::vector<std::string>& lines, bool offerInFolder) {
        TExchResultForm result(lines, offerInFolder, dm.DataFile("in"), parent);
        result.exec();
    };
    TExchangeSetup setup{window};
    setup.flags = flags;
    setup.interactive = true;
    return RunExchange(dm, actions, setup).result == TModalResult::Ok;
}

void RunChosenExchangeWindow(TDM& dm, QWidget* parent) {
    const int actions = AskExchangeActions(dm, parent);
    if (actions != 0) RunExchangeWindow(dm, actions, parent);
}
