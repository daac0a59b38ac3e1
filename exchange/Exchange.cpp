#include "exchange/Exchange.h"

#include "common/MainWindowPort.h"
#include "exchange/ExchangeLog.h"
#include "exchange/ParamsHold.h"
#include "exchange/UpdateStart.h"
#include "store/DModule.h"
#include "store/StartUp.h"

namespace {

constexpr int KnownActions = ExchangeAction::GetPrice | ExchangeAction::GetInfo |
                             ExchangeAction::SendOrders | ExchangeAction::SendFiles;

}  // namespace

TExchangeOutcome RunExchange(TDM& dm, int actions, const TExchangeSetup& setup) {
    TExchangeOutcome outcome;
    actions &= 0xFF;
    if (actions == 0) return outcome;
    TProgramRunFlags& flags = setup.flags ? *setup.flags : ProgramRunFlags();

    dm.CheckClients();
    if (actions & ExchangeAction::SendOrders) {
        dm.CloseCurrentOrder(false);
        if (dm.hdsParams.FieldByName("ORDER_CONF").AsBoolean() &&
            !setup.window.ConfirmOrderSending())
            return outcome;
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
            resultLines.written = true;  // the update runner takes over
            StartReceivedUpdate(dm.DataFolder());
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
    const bool autoOrder = dm.hdsParams.FieldByName("AUTO_ORDER").AsBoolean();
    if (setup.interactive || autoOrder) dm.NewOrder(!autoOrder);
    return outcome;
}
