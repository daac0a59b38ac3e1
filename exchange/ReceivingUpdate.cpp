// The program update check.
#include "engine/text/DbfNumber.h"
#include "exchange/ExchangeProtocol.h"
#include "exchange/Receiving.h"
#include "exchange/SessionServices.h"
#include "store/DModule.h"

bool CheckProgramUpdate(TReceiveContext& context, const std::string& programVersion) {
    TDM& dm = context.dm;
    const std::string supplierVersion(
        TrimBlanks(dm.hdsParams.FieldByName("VERSION").AsString()));
    // Plain character order: "357" sorts before "36".
    if (!(programVersion < supplierVersion)) return false;
    context.session.ShowStatus("Поиск новой версии программы");
    TExchangeProtocol& protocol = *context.protocol;
    if (!protocol.GetFileInfo("in", "update.exe").Found()) return false;
    protocol.GetFileIfNewer("in", "Загрузка новой версии программы", dm.DataFile("update.exe"),
                            "update.exe");
    context.session.AddResultLine("Получено обновление программы");
    return true;
}
