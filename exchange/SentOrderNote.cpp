/*
 * Carries out the crash-safe finish of a sent order. CommitSentOrder writes the note and then runs
 * Finish. FinishSentOrders finds notes left behind by an interrupted run and runs Finish for each
 * one, using the archive id read back from its note. The note's presence is the one state both
 * paths share: WriteNote makes it appear whole, and Finish removes it only once the order's table
 * is gone.
 */
#include "exchange/SentOrderNote.h"

#include <cerrno>
#include <fstream>
#include <vector>

#include "common/Exceptions.h"
#include "common/FileHelpers.h"
#include "common/FixedFormat.h"
#include "engine/text/TextCase.h"
#include "exchange/SentArchiveEntry.h"
#include "store/DModule.h"
#include "store/OrderFiles.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kNote = ".sent";

fs::path NoteOf(const fs::path& folder, const std::string& number) {
    return OrderFiles::PartOf(folder, number, kNote);
}

bool Present(const fs::path& path) {
    std::error_code ec;
    // An error while checking counts as absent; symlink_status still reports a dangling link as
    // present.
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

// Writes the note whole or not at all: a temporary name (which the orders
// folder's recovery removes when a crash leaves it), the disk, then the name.
void WriteNote(const fs::path& folder, const std::string& number, int32_t archivId) {
    const fs::path note = folder / (number + std::string(kNote));
    const fs::path temporary = folder / (number + std::string(kNote) + ".$$$");
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        // The note holds "sent" and the archive id on two CRLF lines; ReadNote takes the id from
        // the second line.
        out << "sent\r\n" << FixedFormat::IntToStr(archivId) << "\r\n";
        out.close();
        if (!out) {
            const int error = errno ? errno : EIO;
            std::error_code ignored;
            fs::remove(temporary, ignored);
            throw EOSError(std::error_code(error, std::generic_category()), temporary.string());
        }
    }
    // The data is synced before the rename, so after a crash the note's name can never point at an
    // empty or partial file.
    SyncFileToDisk(temporary);
    std::error_code ec;
    fs::rename(temporary, note, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw EOSError(ec, note.string());
    }
    // Syncing the folder makes the rename itself survive a crash.
    SyncFileToDisk(folder);
}

int32_t ReadNote(const fs::path& note) {
    std::ifstream in(note, std::ios::binary);
    std::string tag, id;
    std::getline(in, tag);
    std::getline(in, id);
    if (!id.empty() && id.back() == '\r') id.pop_back();
    int value = 0;
    // A missing or unreadable id gives 0. MarkEntryDelivered refuses 0, so the order is still
    // dropped and the note still removed, but no entry is marked.
    if (!FixedFormat::TryStrToInt(id, value)) value = 0;
    return value;
}

// Steps 2 to 4 of a noted order.
void Finish(TDM& dm, const fs::path& folder, const std::string& number, int32_t archivId) {
    dm.DropOrder(number);
    // Retries repeat both steps on work that may already be done; MarkEntryDelivered returns true
    // for an entry that is already closed.
    MarkEntryDelivered(dm, archivId);
    // The note goes only with the table: an order that could not be deleted
    // must not come back as unsent.
    if (Present(OrderFiles::PartOf(folder, number, ".dbf"))) return;
    const fs::path note = NoteOf(folder, number);
    ForceDeleteFile(note, false);
    // The folder is synced so that the note's removal is not undone by a crash.
    SyncFileToDisk(folder);
}

}  // namespace

bool SentNotePending(const fs::path& ordersFolder, const std::string& number) {
    return Present(NoteOf(ordersFolder, number));
}

void CommitSentOrder(TDM& dm, const std::string& number, int32_t archivId) {
    const fs::path folder = dm.DataFile("orders");
    WriteNote(folder, number, archivId);
    Finish(dm, folder, number, archivId);
}

int FinishSentOrders(TDM& dm) {
    const fs::path folder = dm.DataFile("orders");
    std::vector<fs::path> notes;
    std::error_code ec;
    // An error opening or walking the folder ends the scan quietly, so a missing orders folder
    // gives 0.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        // An entry whose type cannot be read is treated as a file.
        if (it->is_directory(typeError)) continue;
        if (SameText(it->path().extension().string(), kNote)) notes.push_back(it->path());
    }
    // Notes are collected first and finished afterwards, so deleting them does not disturb the
    // directory iteration; stem() gives back the order number.
    for (const fs::path& note : notes) Finish(dm, folder, note.stem().string(), ReadNote(note));
    // The count includes notes that stay because the order's table could not be deleted.
    return static_cast<int>(notes.size());
}
