// Pictures, descriptions and the files the supplier asks the client to take.
#include <filesystem>

#include "common/FileHelpers.h"
#include "engine/text/FileNameCase.h"
#include "engine/text/TextCase.h"
#include "exchange/ExchangeProtocol.h"
#include "exchange/ReceivedNotes.h"
#include "exchange/Receiving.h"
#include "exchange/SessionServices.h"
#include "exchange/Unpacker.h"
#include "store/DModule.h"

namespace fs = std::filesystem;

bool IsReceivableName(const std::string& name) {
    // SameText ignores letter case, so ".RECEIVED" is refused as well.
    return IsPlainFileName(name) && !SameText(name, TReceivedNotes::FolderName);
}

bool FetchReceivedFile(TReceiveContext& context, const std::string& dir,
                       const std::string& statusText, const std::string& name, TUnpackKind kind,
                       bool& transferred) {
    TExchangeProtocol& protocol = *context.protocol;
    const fs::path local = context.dm.DataFile("in", name);
    // Non-archives get no note: they count as received only when they travel in this call.
    if (!ArchiveKindOf(name)) {
        transferred = protocol.GetFileIfNewer(dir, statusText, local, name);
        return transferred;
    }
    TReceivedNotes notes(context.dm.DataFile("in"));
    // An existing note, fetching or whole, is left as it is; only a name without one gets a
    // "fetching" note, and it is written before the transfer starts, so a session killed during
    // the download leaves it behind.
    const TReceivedNotes::TState before = notes.State(name);
    if (before == TReceivedNotes::TState::None) notes.Fetching(name, kind);
    transferred = protocol.GetFileIfNewer(dir, statusText, local, name);
    // Not transferred with a note from before: the copy is the server's file
    // whole (same size, not older), received by a session that never got to
    // unpack it.
    if ((transferred || before != TReceivedNotes::TState::None) &&
        fs::is_regular_file(ResolveFileName(local))) {
        // For example, a "fetching" note left by a killed session, a server file that is not newer
        // and a local copy that exists end here, so the caller unpacks that copy.
        notes.Whole(name, kind);
        return true;
    }
    // Nothing travelled and there was no earlier note, or the local copy is missing: the note goes
    // and nothing is unpacked.
    notes.Remove(name);
    return false;
}

void ReceivePictures(TReceiveContext& context) {
    TExchangeProtocol& protocol = *context.protocol;
    for (const std::string& name : protocol.GetFolderList("images")) {
        // An unusable name gets a result line and is skipped; EscapedName keeps control characters
        // out of that line.
        if (!IsReceivableName(name)) {
            context.session.AddResultLine("Файл изображений " + EscapedName(name) +
                                          " не получен: недопустимое имя");
            continue;
        }
        bool transferred = false;
        if (FetchReceivedFile(context, "images", "Загрузка файла изображений  " + name, name,
                              TUnpackKind::Images, transferred)) {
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
    // The ZIP is looked for first; the RAR only when there is no ZIP.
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
    bool transferred = false;
    // When nothing is to be unpacked, no unpack entry and no result line are added.
    if (!FetchReceivedFile(context, "prices", "Загрузка описаний", name,
                           TUnpackKind::Descriptions, transferred))
        return false;
    context.lists.unpackList.push_back({name, TUnpackKind::Descriptions});
    context.session.AddResultLine("Загружены описания");
    return true;
}

void ReceiveRequestedFiles(TReceiveContext& context) {
    for (const std::string& name : context.lists.requestedFiles.Names()) {
        // A name with control characters (terminal escapes) or a folder part
        // never becomes a file.
        if (!IsReceivableName(name)) {
            context.session.AddResultLine("Файл " + EscapedName(name) +
                                          " не получен: недопустимое имя");
            continue;
        }
        // Requested files are fetched without a received note and listed as RequestedFile, a kind
        // UnpackReceivedFiles skips, so they stay in "in" as they came.
        if (context.protocol->GetFileIfNewer("in", "Получение файла " + name,
                                             context.dm.DataFile("in", name), name)) {
            context.session.AddResultLine("Получен файл " + name);
            context.lists.unpackList.push_back({name, TUnpackKind::RequestedFile});
        }
    }
}
