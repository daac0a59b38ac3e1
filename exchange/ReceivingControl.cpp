// The control information every attempt fetches first: the supplier's
// parameters, its client list and each client's own file.
#include "common/DataSetHelpers.h"
#include "common/RecordOrderWalk.h"
#include "common/Exceptions.h"
#include "common/MainWindowPort.h"
#include "engine/text/DbfNumber.h"
#include "exchange/ExchangeProtocol.h"
#include "exchange/Receiving.h"
#include "exchange/SessionServices.h"
#include "store/ControlLines.h"
#include "store/DModule.h"

namespace {

// The file's lines as UTF-8; nullopt when the server has no such file.
std::optional<std::vector<std::string>> FetchControlFile(TExchangeProtocol& protocol,
                                                         const std::string& name) {
    const TRemoteFileInfo info = protocol.GetFileInfo("info", name);
    if (!info.Found()) return std::nullopt;
    // Read into memory, so bounded: a huge or endless file is refused.
    return ControlLinesFromBytes(protocol.GetSmallFile("info", info));
}

std::string Trailing(std::string_view text) {
    return std::string(TrimTrailingBlanks(text));
}

// Each value the data module refused goes to the log and the result lines.
void NoteRefusals(TReceiveContext& context, const std::vector<std::string>& refusals) {
    for (const std::string& line : refusals) {
        context.session.ShowStatus(line);
        context.session.AddResultLine(line);
    }
}

// Walks CLIENTS in physical order and applies each client's own file. The
// tag, the current record and the display come back also on failure.
void ReceiveClientFiles(TReceiveContext& context) {
    TDM& dm = context.dm;
    TDbfDataSet& clients = dm.hdsClients;
    const bool authorize = dm.hdsParams.FieldByName("AUTHORIZE").AsBoolean();
    TControlsDisabled disabled(clients);
    const TRecordOrderWalk walk(clients);

    for (clients.First(); !clients.Eof(); clients.Next()) {
        const std::string name = std::to_string(clients.FieldByName("ID").AsInteger()) + ".inf";
        const auto lines = FetchControlFile(*context.protocol, name);
        const auto refuse = [&] {
            throw EAutorizeError("Клиент " + Trailing(clients.FieldByName("NAME").AsString()) +
                                 " не авторизован");
        };
        if (!lines) {
            if (authorize) refuse();
            continue;
        }
        if (authorize) {
            // A file without a "Password" line gives a blank one: it lets in
            // only a client whose PASSWORD is blank too.
            const std::string password = ControlValue(*lines, "Password").value_or("");
            if (Trailing(password) != Trailing(clients.FieldByName("PASSWORD").AsString()))
                refuse();
        }
        NoteRefusals(context, dm.ImportClientRecord(*lines));
        if (auto file = ControlValue(*lines, "GET_FILE")) context.lists.requestedFiles.Add(*file);
    }
}

}  // namespace

void ReceiveControlInformation(TReceiveContext& context) {
    TDM& dm = context.dm;
    TExchangeProtocol& protocol = *context.protocol;
    context.session.ShowStatus("Получение управляющей информации");

    const auto params = FetchControlFile(protocol, "params.inf");
    if (!params) throw Exception("Не удалось соединиться с сервером");
    NoteRefusals(context, dm.ImportParams(*params));

    if (const auto clientList = FetchControlFile(protocol, "clients.inf")) {
        NoteRefusals(context, dm.ImportClients(*clientList));
        if (auto file = ControlValue(*clientList, "GET_FILE"))
            context.lists.requestedFiles.Add(*file);
    }

    ReceiveClientFiles(context);

    if (TMainWindowPort* window = dm.MainWindow()) {
        window->FillClients();
        window->FillPriceLists();
        window->UpdatePanelWidths();
    }
}
