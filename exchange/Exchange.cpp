#include "exchange/Exchange.h"

#include "common/MainWindowPort.h"
#include "common/MessageBox.h"
#include "exchange/ExchangeLog.h"
#include "exchange/ParamsHold.h"
#include "exchange/UpdateStart.h"
#include "store/DModule.h"
#include "store/OrderFiles.h"
#include "store/StartUp.h"

namespace {

constexpr int KnownActions = ExchangeAction::GetPrice | ExchangeAction::GetInfo |
                             ExchangeAction::SendOrders | ExchangeAction::SendFiles;

bool OrdersToSend(TDM& dm, const std::string& emptyOpenOrder) {
    for (const std::string& number : OrderFiles::List(dm.DataFile("orders"))) {
        if (emptyOpenOrder.empty() || number != emptyOpenOrder) return true;
    }
    return false;
}

}  // namespace

bool HasOrdersToSend(TDM& dm) {
    const std::string open = dm.CurrentOrder();
    return OrdersToSend(dm, !open.empty() && dm.OrderedLinesTotal() == 0 ? open : std::string());
}

TExchangeOutcome RunExchange(TDM& dm, int actions, const TExchangeSetup& setup) {
    TExchangeOutcome outcome;
    actions &= 0xFF;
    if (actions == 0) return outcome;
    TProgramRunFlags& flags = setup.flags ? *setup.flags : ProgramRunFlags();

    dm.CheckClients();
    // The open order: closed only when orders go, and open again after an
    // exchange that did not end well.
    const std::string openOrder = dm.CurrentOrder();
    const bool openOrderEmpty = !openOrder.empty() && dm.OrderedLinesTotal() == 0;
    if ((actions & ExchangeAction::SendOrders) &&
        !OrdersToSend(dm, openOrderEmpty ? openOrder : std::string())) {
        // Nothing ordered anywhere: the sending is left out and the rest goes on.
        actions &= ~ExchangeAction::SendOrders;
        if ((actions & KnownActions) == 0) {
            ShowMessageBox("Нет заказов для отправки", MsgBox::IconInformation | MsgBox::Ok);
            return outcome;
        }
    }
    bool orderClosed = false;
    const auto reopenOrder = [&] {
        if (orderClosed && dm.CurrentOrder().empty() && dm.OrderExists(openOrder))
            dm.OpenOrder(openOrder, 0);
        orderClosed = false;
    };
    if (actions & ExchangeAction::SendOrders) {
        orderClosed = !openOrder.empty();
        dm.CloseCurrentOrder(false);
        if (dm.hdsParams.FieldByName("ORDER_CONF").AsBoolean() &&
            !setup.window.ConfirmOrderSending()) {
            reopenOrder();
            return outcome;
        }
    }
    dm.BackupTables();

    TExchangeLists lists;
    TModalResult result = TModalResult::None;
    {
        TExchangeLog log(dm.DataFolder());
        // Result lines reach the log also when something below fails.
        struct TResultLines {
            TExchangeLog& log;
            TExchangeLists& lists;
            bool written = false;
            void Write() {
                written = true;
                if (!lists.resultLines.empty()) log.WriteResultLines(lists.resultLines);
            }
            ~TResultLines() {
                if (!written) Write();
            }
        } resultLines{log, lists};
        {
            TParamsHold hold(dm.hdsParams);
            dm.CheckOrders();
            // Empty orders are gone now: with none left there is nothing to send.
            if (!OrdersToSend(dm, {})) actions &= ~ExchangeAction::SendOrders;

            std::unique_ptr<TSessionDialer> systemDialer;
            TExchangeRunSettings settings = ReadExchangeRunSettings(dm, actions & KnownActions);
            if (!setup.programVersion.empty()) settings.programVersion = setup.programVersion;
            TSessionDialer* dialer = setup.dialer;
            if (settings.dialUp && !dialer) {
                systemDialer = MakeSystemDialer();
                dialer = systemDialer.get();
            }
            {
                TExchangeRun run(dm, std::move(settings), setup.window, log, lists, flags, dialer);
                outcome.ran = true;
                result = run.Run();
                outcome.result = result;
                outcome.error = run.LastError();
                outcome.attempts = run.Attempts();
            }
            outcome.resultLines = lists.resultLines;
            dm.PurgeOldArchive();
            dm.PackTables();
        }

        if (result == TModalResult::Ok && flags.updateReceived) {
            // Checked once more and handed to the installer; when that
            // fails, the result lines still reach the log.
            StartReceivedUpdate(dm.DataFolder());
            resultLines.written = true;  // the installer takes over
            outcome.updateStarted = true;
            if (TMainWindowPort* window = dm.MainWindow()) window->CloseMainWindow();
            return outcome;
        }
        resultLines.Write();
        if (!lists.resultLines.empty())
            setup.window.ShowResult(lists.resultLines, lists.HasImageEntries());
    }
    TrimLog(dm.DataFolder());

    if (!setup.leaveForDesktop) {
        if (flags.priceListReceived) dm.ShowNewMessage();
        RunAutoRunFiles(dm.DataFolder());
    }
    // A new order only after an exchange that ended well; otherwise the
    // order the user had stays open (unless it went to the server).
    if (result != TModalResult::Ok) {
        reopenOrder();
        return outcome;
    }
    const bool autoOrder = dm.hdsParams.FieldByName("AUTO_ORDER").AsBoolean();
    if (setup.interactive || autoOrder) dm.NewOrder(!autoOrder);
    return outcome;
}
