// The program update check: a newer version offered by the supplier is
// fetched with its signature and kept only when the signature holds.
#include <cerrno>
#include <fstream>
#include <sstream>

#include "common/Exceptions.h"
#include "common/FileHelpers.h"
#include "engine/text/DbfNumber.h"
#include "exchange/ExchangeProtocol.h"
#include "exchange/Receiving.h"
#include "exchange/SessionServices.h"
#include "exchange/UpdateKey.h"
#include "exchange/UpdateSignature.h"
#include "exchange/UpdateStart.h"
#include "store/DModule.h"

namespace fs = std::filesystem;

bool CheckProgramUpdate(TReceiveContext& context, const std::string& programVersion) {
    TDM& dm = context.dm;
    TSessionServices& session = context.session;
    const std::string supplierVersion(
        TrimBlanks(dm.hdsParams.FieldByName("VERSION").AsString()));
    // Plain character order: "357" sorts before "36".
    if (!(programVersion < supplierVersion)) return false;
    session.ShowStatus("Поиск новой версии программы");
    TExchangeProtocol& protocol = *context.protocol;
    const std::string package = UpdatePackageName;
    const std::string signatureName = UpdateSignatureName;
    const auto refuse = [&](const std::string& reason) {
        session.AddResultLine("Обновление программы " + package + " не установлено: " + reason);
        return false;
    };

    const TRemoteFileInfo info = protocol.GetFileInfo("in", package);
    if (!info.Found()) {
        session.AddResultLine("Новая версия программы " + supplierVersion +
                              " не найдена: на сервере нет файла " + package);
        return false;
    }
    const std::optional<fs::path> key = FindUpdateKey(dm.DataFolder());
    if (!key)
        return refuse(std::string("нет ключа поставщика ") + UpdateKeyFileName +
                      " для проверки подписи");
    if (info.size > MaxUpdateBytes)
        return refuse("файл больше " + std::to_string(MaxUpdateBytes >> 20) + " МБ");
    const TRemoteFileInfo signatureInfo = protocol.GetFileInfo("in", signatureName);
    if (!signatureInfo.Found()) return refuse("оно не подписано (нет файла " + signatureName + ")");
    if (signatureInfo.size > MaxSignatureBytes) return refuse("подпись неверна");

    const fs::path local = dm.DataFile(package);
    protocol.GetFileIfNewer("in", "Загрузка новой версии программы", local, package);
    std::ostringstream signature;
    protocol.GetFile("in", signatureName, 0, signature, MaxSignatureBytes);

    session.ShowStatus("Проверка подписи новой версии программы");
    switch (CheckDetachedSignature(local, signature.str(), *key)) {
        case TSignatureCheck::Good:
            break;
        case TSignatureCheck::KeyUnusable:
            return refuse("ключ поставщика " + key->filename().string() + " не читается");
        case TSignatureCheck::FileUnusable:
        case TSignatureCheck::Bad:
            // Nothing may run a file whose maker is unknown; the next
            // session fetches it anew.
            ForceDeleteFile(local, false);
            return refuse("подпись неверна");
    }
    // Kept beside the package: the package is checked again right before it
    // is handed to the installer.
    const fs::path signatureFile = dm.DataFile(signatureName);
    {
        std::ofstream out(signatureFile, std::ios::binary | std::ios::trunc);
        out << signature.str();
        out.close();
        if (!out) RaiseOSError(errno ? errno : EIO, signatureFile.string());
    }
    session.AddResultLine("Получено обновление программы");
    return true;
}
