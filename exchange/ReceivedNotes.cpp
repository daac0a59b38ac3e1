/*
 * Keeps one small text file per received archive in the notes folder, holding the archive's kind
 * number and a state word. Fetching and Whole both go through Write, which writes the note under a
 * ".new" name, syncs it to disk and renames it over the old one. State reads a single note back,
 * and WholeEntries walks the folder for every note marked whole. Each note's path is built by
 * ConfinedPath inside the folder.
 */
#include "exchange/ReceivedNotes.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>

#include "common/Exceptions.h"
#include "common/FileHelpers.h"
#include "common/PlainFileName.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kFetching = "fetching";
constexpr const char* kWhole = "whole";

struct TNote {
    int kind = 0;
    std::string state;
};

bool ReadNote(const fs::path& path, TNote& note) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // A note whose kind is not a number, or that has no state word, reads as false, so State
    // reports None for it.
    return static_cast<bool>(in >> note.kind >> note.state);
}

bool KnownKind(int kind) {
    return kind == static_cast<int>(TUnpackKind::PriceList) ||
           kind == static_cast<int>(TUnpackKind::Descriptions) ||
           kind == static_cast<int>(TUnpackKind::Images);
}

}  // namespace

TReceivedNotes::TReceivedNotes(fs::path inFolder) : folder_(std::move(inFolder) / FolderName) {}

fs::path TReceivedNotes::NotePath(const std::string& name) const {
    return ConfinedPath(folder_, name);
}

TReceivedNotes::TState TReceivedNotes::State(const std::string& name) const {
    TNote note;
    if (!IsPlainFileName(name) || !ReadNote(NotePath(name), note)) return TState::None;
    // Any readable state other than "whole", not only "fetching", counts as Fetching.
    return note.state == kWhole ? TState::Whole : TState::Fetching;
}

void TReceivedNotes::Fetching(const std::string& name, TUnpackKind kind) {
    Write(name, kind, kFetching);
}

void TReceivedNotes::Whole(const std::string& name, TUnpackKind kind) {
    Write(name, kind, kWhole);
}

void TReceivedNotes::Write(const std::string& name, TUnpackKind kind, const char* state) {
    const fs::path path = NotePath(name);
    std::error_code ec;
    fs::create_directories(folder_, ec);
    if (ec) RaiseOSError(ec, folder_.string());
    fs::path temporary = path;
    temporary += ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << static_cast<int>(kind) << ' ' << state << '\n';
        out.close();
        // A failed stream need not set errno, so EIO is reported when errno is zero.
        if (!out) RaiseOSError(errno ? errno : EIO, temporary.string());
    }
    // The temporary is synced before the rename, so the note that appears under the real name
    // already has its contents on disk.
    SyncFileToDisk(temporary);
    fs::rename(temporary, path, ec);
    if (ec) RaiseOSError(ec, path.string());
}

void TReceivedNotes::Remove(const std::string& name) {
    if (!IsPlainFileName(name)) return;
    std::error_code ec;
    fs::remove(NotePath(name), ec);
    if (ec) RaiseOSError(ec, NotePath(name).string());
}

std::vector<TUnpackEntry> TReceivedNotes::WholeEntries() const {
    std::vector<TUnpackEntry> entries;
    std::error_code ec;
    // A missing or unreadable folder ends the walk without an error and gives an empty list.
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Skips the leftovers of a Write that stopped before its rename.
        if (name.ends_with(".new")) continue;
        TNote note;
        // Notes of an unknown kind are skipped, so the cast below only ever yields one of the
        // three archive kinds.
        if (!ReadNote(it->path(), note) || note.state != kWhole || !KnownKind(note.kind)) continue;
        entries.push_back({name, static_cast<TUnpackKind>(note.kind)});
    }
    // Directory order is unspecified; sorting gives the name order the header promises.
    std::sort(entries.begin(), entries.end(),
              [](const TUnpackEntry& a, const TUnpackEntry& b) { return a.name < b.name; });
    return entries;
}
