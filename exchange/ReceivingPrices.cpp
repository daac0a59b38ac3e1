// The current client's price lists.
#include <filesystem>

#include "engine/text/DbfNumber.h"
#include "engine/text/FileNameCase.h"
#include "exchange/ExchangeProtocol.h"
#include "exchange/Receiving.h"
#include "exchange/SessionServices.h"
#include "store/DModule.h"
#include "store/PriceNames.h"

namespace fs = std::filesystem;

namespace {

// The server's archive of a price list: the name itself when it has an
// extension; otherwise name + ".zip", or name + ".rar" when the server has
// only that.
std::string PriceArchiveName(TExchangeProtocol& protocol, const std::string& name) {
    if (fs::path(name).has_extension()) return name;
    if (protocol.GetFileInfo("prices", name + ".zip").Found()) return name + ".zip";
    if (protocol.GetFileInfo("prices", name + ".rar").Found()) return name + ".rar";
    return name + ".zip";
}

}  // namespace

bool ReceivePriceLists(TReceiveContext& context) {
    TDM& dm = context.dm;
    TSessionServices& session = context.session;
    session.ShowStatus("Поиск прайс-листов");
    bool received = false;
    const std::string names = dm.hdsClients.Active() && !dm.hdsClients.IsEmpty()
                                  ? dm.hdsClients.FieldByName("PRICENAMES").AsString()
                                  : std::string();
    for (const TPriceName& item : ParsePriceNames(names)) {
        const std::string name(TrimBlanks(item.fileName));
        if (name.empty()) {
            session.AddResultLine("Не задано наименование прайс-листа");
            break;
        }
        if (!IsReceivableName(name)) {
            session.AddResultLine("Прайс-лист " + EscapedName(name) +
                                  " не получен: недопустимое имя");
            continue;
        }
        const std::string archive = PriceArchiveName(*context.protocol, name);
        if (!IsReceivableName(archive)) continue;
        bool transferred = false;
        if (FetchReceivedFile(context, "prices", "Загрузка прайс-листа " + name, archive,
                              TUnpackKind::PriceList, transferred)) {
            // Transferred now, or received whole before and never unpacked.
            session.AddResultLine("Получен прайс-лист " + name);
            received = true;
        } else {
            // The user knows the list by its description.
            const std::string description(TrimBlanks(item.description));
            session.AddResultLine("Новый прайс-лист " + (description.empty() ? name : description) +
                                  " не найден. Работайте с имеющимся");
            if (fs::exists(dm.DataFile(fs::path(archive).replace_extension(".dbf").string())))
                continue;
            // The table is missing: the copy kept from an earlier exchange is
            // unpacked again, when there is one.
            if (!fs::is_regular_file(ResolveFileName(dm.DataFile("in", archive)))) continue;
        }
        context.lists.unpackList.push_back({archive, TUnpackKind::PriceList});
    }
    return received;
}
