// Pictures, descriptions and the files the supplier asks the client to take.
#include <filesystem>

#include "common/FileHelpers.h"
#include "exchange/ExchangeProtocol.h"
#include "exchange/Receiving.h"
#include "exchange/SessionServices.h"
#include "store/DModule.h"

namespace fs = std::filesystem;

bool IsPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string::npos && name.find('\0') == std::string::npos;
}

void ReceivePictures(TReceiveContext& context) {
    TExchangeProtocol& protocol = *context.protocol;
    for (const std::string& name : protocol.GetFolderList("images")) {
        if (!IsPlainFileName(name)) continue;
        if (protocol.GetFileIfNewer("images", "Загрузка файла изображений  " + name,
                                    context.dm.DataFile("in", name), name)) {
            context.session.AddResultLine("Получен файл изображений " + name);
            context.lists.unpackList.push_back({name, TUnpackKind::Images});
        }
    }
}

bool ReceiveDescriptions(TReceiveContext& context) {
    TDM& dm = context.dm;
    TExchangeProtocol& protocol = *context.protocol;
    context.session.ShowStatus("Поиск описаний");
    std::string name = "info.zip";
    if (!protocol.GetFileInfo("prices", name).Found()) {
        name = "info.rar";
        if (!protocol.GetFileInfo("prices", name).Found()) {
            // The supplier gives no descriptions any more.
            if (fs::exists(dm.DataFile("info.dbf"))) {
                for (const char* file : {"info.dbf", "info.fpt", "info.cdx"})
                    ForceDeleteFile(dm.DataFile(file), false);
            }
            return false;
        }
    }
    if (!protocol.GetFileIfNewer("prices", "Загрузка описаний", dm.DataFile("in", name), name))
        return false;
    context.lists.unpackList.push_back({name, TUnpackKind::Descriptions});
    context.session.AddResultLine("Загружены описания");
    return true;
}

void ReceiveRequestedFiles(TReceiveContext& context) {
    for (const std::string& name : context.lists.requestedFiles.Names()) {
        if (!IsPlainFileName(name)) continue;
        if (context.protocol->GetFileIfNewer("in", "Получение файла " + name,
                                             context.dm.DataFile("in", name), name)) {
            context.session.AddResultLine("Получен файл " + name);
            context.lists.unpackList.push_back({name, TUnpackKind::Images});
        }
    }
}
