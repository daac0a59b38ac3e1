/*
 * Keeps each unsent order's file set whole on disk. A set is written into a staging folder and
 * committed through a note file, which is synced before any rename. A move writes its note, naming
 * the source and the client, before renaming. Recover reads the notes left by a crash, redoes the
 * unfinished renames, and deletes leftover staging folders, temporary files and index or settings
 * files without a table. No state is kept in memory, but the order of writing the note, renaming
 * and removing the note must be kept, or a crash could leave a set that Recover cannot complete.
 */
#include "store/OrderFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>

#include "common/Exceptions.h"
#include "common/FileHelpers.h"
#include "common/FixedFormat.h"
#include "common/IniFile.h"
#include "engine/text/FileNameCase.h"
#include "engine/text/TextCase.h"

namespace fs = std::filesystem;

namespace OrderFiles {

namespace {

// Recover compares extensions in upper case, so a staging folder or note is recognised whatever
// the case of its suffix.
constexpr std::string_view kStaging = ".new";
constexpr std::string_view kNote = ".job";

// Only ASCII letters change; any other byte passes through unchanged.
std::string Upper(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return result;
}

// A dangling symbolic link counts as present; a path whose status cannot be read counts as absent.
bool Present(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

// An entry whose type cannot be read is treated as a file.
bool IsFile(const fs::directory_entry& entry) {
    std::error_code ec;
    return !entry.is_directory(ec);
}

fs::path StagingFolder(const fs::path& folder, std::string_view number) {
    return folder / (std::string(number) + std::string(kStaging));
}

fs::path NoteFile(const fs::path& folder, std::string_view number) {
    return folder / (std::string(number) + std::string(kNote));
}

// Renames and raises the system's text on failure.
void Rename(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec) RaiseOSError(ec, to.string());
}

// Writes the note through a temporary file that is on the disk before it
// takes the note's name.
void WriteNote(const fs::path& note, const std::string& content) {
    fs::path temporary = note;
    temporary += ".$$$";
    std::error_code ec;
    {
        errno = 0;
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << content;
        out.close();
        if (!out) {
            const int error = errno ? errno : EIO;
            fs::remove(temporary, ec);
            RaiseOSError(error, temporary.string());
        }
    }
    if (!SyncFileToDisk(temporary)) {
        const int error = errno ? errno : EIO;
        fs::remove(temporary, ec);
        RaiseOSError(error, temporary.string());
    }
    fs::rename(temporary, note, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        RaiseOSError(ec, note.string());
    }
    SyncFileToDisk(note.parent_path());
}

// Notes are written with CRLF, so a trailing CR is dropped from each line; an unreadable file
// gives no lines.
std::vector<std::string> ReadLines(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// A missing note is not an error. A removal that fails raises, and the note stays for Recover.
void RemoveNote(const fs::path& note) {
    std::error_code ec;
    fs::remove(note, ec);
    if (ec) RaiseOSError(ec, note.string());
    SyncFileToDisk(note.parent_path());
}

// The renames of a move that have not happened yet, then the client.
void FinishMove(const fs::path& folder, std::string_view from, std::string_view to, int client) {
    for (std::string_view part : {kSidePart, kParts[0], kParts[1], kParts[2]}) {
        const fs::path source = PartOf(folder, from, part);
        const fs::path target = folder / (std::string(to) + std::string(part));
        // Equal names (ignoring letter case) rename nothing; only the client is written.
        if (SameText(from, to)) continue;
        if (Present(source) && !Present(target)) Rename(source, target);
    }
    const fs::path ini = PartOf(folder, to, ".ini");
    // A failure here makes MoveSet put the renames back.
    if (Present(ini)) WriteClientId(ini, client);
}

// The parts still in the staging folder go into place, the table last.
void FinishCommit(const fs::path& folder, std::string_view number) {
    const fs::path staging = StagingFolder(folder, number);
    for (std::string_view part : {kSidePart, kParts[0], kParts[1], kParts[2]}) {
        const fs::path staged = staging / (std::string(number) + std::string(part));
        if (Present(staged)) Rename(staged, folder / (std::string(number) + std::string(part)));
    }
    SyncFileToDisk(folder);
    std::error_code ec;
    fs::remove_all(staging, ec);
}

}  // namespace

fs::path PartOf(const fs::path& folder, std::string_view number, std::string_view extension) {
    return ResolveFileName(folder / (std::string(number) + std::string(extension)));
}

// Any error while checking a part counts as absent.
bool Exists(const fs::path& folder, std::string_view number) {
    for (std::string_view part : kParts) {
        std::error_code ec;
        if (!fs::is_regular_file(PartOf(folder, number, part), ec)) return false;
    }
    return true;
}

// A staging folder or a note also takes the number, so a number that is mid-commit or mid-move is
// not handed out again.
bool Taken(const fs::path& folder, std::string_view number) {
    for (std::string_view part : kParts)
        if (Present(PartOf(folder, number, part))) return true;
    return Present(StagingFolder(folder, number)) || Present(NoteFile(folder, number));
}

std::vector<std::string> List(const fs::path& folder) {
    std::vector<std::string> numbers;
    std::error_code ec;
    // Listing ends quietly at the first error and returns the numbers found so far. ".DBF" is
    // matched in any case, while the number keeps its own case.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!IsFile(*it)) continue;
        const fs::path name = it->path().filename();
        if (Upper(name.extension().string()) == ".DBF") numbers.push_back(name.stem().string());
    }
    return numbers;
}

fs::path BeginStaging(const fs::path& folder, std::string_view number) {
    const fs::path staging = StagingFolder(folder, number);
    std::error_code ec;
    // An error from removing the old folder is overwritten by the create call, so only a failed
    // create raises.
    fs::remove_all(staging, ec);
    fs::create_directories(staging, ec);
    if (ec) RaiseOSError(ec, staging.string());
    return staging;
}

void CommitStaging(const fs::path& folder, std::string_view number) {
    const fs::path staging = StagingFolder(folder, number);
    for (std::string_view part : kParts) {
        const fs::path staged = staging / (std::string(number) + std::string(part));
        // Any part that cannot be synced raises before a note exists, so nothing has moved yet.
        if (!SyncFileToDisk(staged)) RaiseOSError(errno ? errno : EIO, staged.string());
    }
    const fs::path note = NoteFile(folder, number);
    WriteNote(note, "create\r\n");
    // If this raises, the "create" note stays and the next Recover finishes the renames.
    FinishCommit(folder, number);
    RemoveNote(note);
}

void DiscardStaging(const fs::path& folder, std::string_view number) noexcept {
    std::error_code ec;
    fs::remove_all(StagingFolder(folder, number), ec);
}

void MoveSet(const fs::path& folder, std::string_view from, std::string_view to, int client) {
    const fs::path note = NoteFile(folder, to);
    // The note is named for the target and holds three lines: "move", the source number and the
    // client, as Recover reads them.
    WriteNote(note,
              "move\r\n" + std::string(from) + "\r\n" + FixedFormat::IntToStr(client) + "\r\n");
    try {
        FinishMove(folder, from, to, client);
    } catch (...) {
        // The settings could not take the client (a full disk): the renames
        // go back, which needs no space, and the order stays as it was. When
        // they cannot, the note stays and the next start finishes the move.
        bool back = true;
        if (!SameText(from, to)) {
            for (std::string_view part : {kSidePart, kParts[0], kParts[1], kParts[2]}) {
                const fs::path source = folder / (std::string(from) + std::string(part));
                const fs::path target = PartOf(folder, to, part);
                std::error_code ec;
                // Only parts that reached the target and have no source go back. A single failed
                // rename keeps the note so Recover can redo the move forward.
                if (Present(target) && !Present(source)) fs::rename(target, source, ec);
                if (ec) back = false;
            }
        }
        std::error_code ec;
        if (back) fs::remove(note, ec);
        throw;
    }
    RemoveNote(note);
}

void DropSet(const fs::path& folder, std::string_view number) noexcept {
    for (std::string_view part : {std::string_view(".dbf"), std::string_view(".cdx"),
                                  std::string_view(".ini"), kSidePart}) {
        // Absent parts are skipped; an index or settings file left behind is removed later by
        // Recover as an orphan.
        const fs::path file = PartOf(folder, number, part);
        if (Present(file)) ForceDeleteFile(file, false);
    }
}

int Recover(const fs::path& folder) {
    int repairs = 0;
    std::vector<fs::path> notes, stagings, files;
    std::error_code ec;
    // All entries are sorted into three lists before anything changes, so renames and deletions do
    // not disturb the directory iteration.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path path = it->path();
        const std::string ext = Upper(path.extension().string());
        std::error_code typeError;
        if (it->is_directory(typeError)) {
            if (ext == Upper(kStaging)) stagings.push_back(path);
        } else if (ext == Upper(kNote)) {
            notes.push_back(path);
        } else {
            files.push_back(path);
        }
    }
    // Finish every noted step.
    for (const fs::path& note : notes) {
        // The note's name without ".job" is the target number.
        const std::string to = note.stem().string();
        const std::vector<std::string> lines = ReadLines(note);
        // A note with unknown or short content is only removed, and it still counts as a repair.
        if (!lines.empty() && lines[0] == "create") {
            FinishCommit(folder, to);
        } else if (lines.size() >= 3 && lines[0] == "move") {
            int client = 0;
            // Unreadable client text writes 0.
            if (!FixedFormat::TryStrToInt(lines[2], client)) client = 0;
            FinishMove(folder, lines[1], to, client);
        }
        // A note that cannot be removed raises and stops Recover.
        RemoveNote(note);
        ++repairs;
    }
    // A staging folder without a note never became an order.
    for (const fs::path& staging : stagings) {
        // A staging folder whose note still exists belongs to a pending step and is kept.
        if (Present(NoteFile(folder, staging.stem().string()))) continue;
        fs::remove_all(staging, ec);
        ++repairs;
    }
    // Index and settings files whose table is gone, and temporary files of
    // notes and settings that a crash left.
    for (const fs::path& file : files) {
        const std::string name = file.filename().string();
        std::string ext = Upper(file.extension().string());
        std::string stem = file.stem().string();
        // The side file "A1.cdx.writers" has extension ".WRITERS"; it is re-read as stem "A1" with
        // extension ".CDX", so it is removed when "A1.dbf" is gone.
        if (ext == ".WRITERS") {
            ext = Upper(fs::path(stem).extension().string());
            stem = fs::path(stem).stem().string();
        }
        // Catches the ".$$$" note temporaries and settings temporaries whose name contains
        // ".ini.~" in lower or upper case.
        const bool temporary = ext == ".$$$" || name.find(".ini.~") != std::string::npos ||
                               name.find(".INI.~") != std::string::npos;
        const bool orphan =
            (ext == ".CDX" || ext == ".INI") && !Present(PartOf(folder, stem, ".dbf"));
        if (temporary || orphan) {
            ForceDeleteFile(file, false);
            ++repairs;
        }
    }
    return repairs;
}

int ReadClientId(const fs::path& iniFile) {
    TIniFile ini(iniFile);
    // Reads the "Options" key ClientId; a missing key gives 0.
    return ini.ReadInteger("Options", "ClientId", 0);
}

// FinishMove writes this after the last rename of a move.
void WriteClientId(const fs::path& iniFile, int client) {
    TIniFile ini(iniFile);
    ini.WriteInteger("Options", "ClientId", client);
}

}  // namespace OrderFiles
