/*
 * Moves an unpacked tree from a source root into a target root in two passes. The planning pass
 * gives each item its target path. TFolderNames matches names against what already exists,
 * ignoring case, and records each new name it plans. A file that meets a folder, or a folder that
 * meets a file, fails here, before anything on disk changes. The doing pass creates folders and
 * moves files, renaming each replaced file aside to a backup first. On any exception, Undo walks
 * the finished steps backwards. Only when every step has succeeded are the backups deleted.
 */
#include "exchange/TreeMove.h"

#include <cerrno>
#include <map>
#include <optional>
#include <system_error>

#include "common/Exceptions.h"
#include "engine/text/TextCase.h"

namespace fs = std::filesystem;

namespace {

// Names of existing entries per target folder, upper-cased, read once per
// folder. Where several names match, the first in byte order wins (as in the
// program's other lookups).
class TFolderNames {
public:
    // Returns the spelling that already exists, so a replacing item keeps it: "PRICE.DBF" finds an
    // existing "price.dbf".
    std::optional<std::string> Find(const fs::path& folder, const std::string& name) {
        auto& names = Names(folder);
        auto it = names.find(UpperCaseText(name));
        if (it == names.end()) return std::nullopt;
        return it->second;
    }
    // Called only after Find missed, so emplace never overwrites an entry.
    void Add(const fs::path& folder, const std::string& name) {
        Names(folder).emplace(UpperCaseText(name), name);
    }

private:
    // try_emplace makes an empty map the first time a folder is asked for, and only then is the
    // folder read. A planned folder that does not exist yet fails to open and stays empty. A read
    // error stops the listing quietly. Of "Price.dbf" and "PRICE.DBF", the second is kept, since
    // 'R' sorts before 'r'.
    std::map<std::string, std::string>& Names(const fs::path& folder) {
        auto [it, added] = folders_.try_emplace(folder);
        if (added) {
            std::error_code ec;
            for (fs::directory_iterator entry(folder, ec), end; !ec && entry != end;
                 entry.increment(ec)) {
                std::string name = entry->path().filename().string();
                auto [at, inserted] = it->second.emplace(UpperCaseText(name), name);
                if (!inserted && name < at->second) at->second = name;
            }
        }
        return it->second;
    }
    std::map<fs::path, std::map<std::string, std::string>> folders_;
};

// One planned action. For a folder, existed means it is neither created nor removed by Undo. For a
// file, existed means the old file sits at backup.
struct TStep {
    fs::path target;
    bool folder = false;
    bool existed = false;  // a folder already there, or a file that was replaced
    fs::path backup;       // where the replaced file waits until the end
};

[[noreturn]] void Fail(int error, const fs::path& path) {
    RaiseOSError(error, path.string());
}

// A free name beside `file` for keeping it until the move is over.
fs::path BackupName(const fs::path& file) {
    // Tries ".name.unpack-old", then ".name.unpack-old1", ".name.unpack-old2" and so on, with no
    // upper bound. symlink_status is used so that a dangling link also counts as taken.
    for (int n = 0;; ++n) {
        fs::path candidate = file.parent_path() / ("." + file.filename().string() + ".unpack-old" +
                                                   (n ? std::to_string(n) : std::string()));
        std::error_code ec;
        if (fs::symlink_status(candidate, ec).type() == fs::file_type::not_found) return candidate;
    }
}

// Renames, or copies when the target lies on another file system.
void MoveFile(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec == std::errc::cross_device_link) {
        ec.clear();
        fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
        if (!ec) {
            const auto time = fs::last_write_time(from, ec);
            if (!ec) fs::last_write_time(to, time, ec);
        }
        if (ec) {
            std::error_code ignored;
            fs::remove(to, ignored);
        }
    }
    if (ec) RaiseOSError(ec, to.string());
}

// Reverse order removes the files inside a newly made folder before the folder itself. Errors are
// ignored so that undoing goes as far as it can. A file step removes the moved file and puts its
// backup back. The step that failed is not in done; it restored itself.
void Undo(const std::vector<TStep>& done) {
    std::error_code ec;
    for (auto step = done.rbegin(); step != done.rend(); ++step) {
        if (step->folder) {
            if (!step->existed) fs::remove(step->target, ec);
        } else {
            fs::remove(step->target, ec);
            if (step->existed) fs::rename(step->backup, step->target, ec);
        }
    }
}

}  // namespace

void MoveTreeInto(const fs::path& sourceRoot, const std::vector<TTreeItem>& items,
                  const fs::path& targetRoot) {
    // Plan every target first: conflicts fail before anything changes.
    TFolderNames names;
    std::map<std::string, fs::path> folderTargets;  // item path -> target folder
    std::vector<TStep> plan;
    plan.reserve(items.size());
    for (const TTreeItem& item : items) {
        // "a/b/c.txt" gives parent "a/b" and name "c.txt"; "top" gives parent "" and name "top".
        const size_t slash = item.path.rfind('/');
        const std::string parent = slash == std::string::npos ? "" : item.path.substr(0, slash);
        const std::string name = item.path.substr(slash == std::string::npos ? 0 : slash + 1);
        // at throws std::out_of_range when a parent folder was not listed before its contents.
        const fs::path folder = parent.empty() ? targetRoot : folderTargets.at(parent);
        TStep step;
        step.folder = item.folder;
        if (auto existing = names.Find(folder, name)) {
            step.target = folder / *existing;
            std::error_code ec;
            // With an error code given, a failed status check reads as "not a folder".
            const bool isFolder = fs::is_directory(step.target, ec);
            if (item.folder && !isFolder) Fail(ENOTDIR, step.target);
            if (!item.folder && isFolder) Fail(EISDIR, step.target);
            step.existed = true;
        } else {
            step.target = folder / name;
            names.Add(folder, name);
        }
        // Children are looked up under the folder's resolved spelling, so items of "Images" go
        // into an existing "images".
        if (item.folder) folderTargets[item.path] = step.target;
        plan.push_back(std::move(step));
    }

    // Filled only with finished steps; this is what Undo rolls back.
    std::vector<TStep> done;
    done.reserve(plan.size());
    try {
        for (size_t i = 0; i < plan.size(); ++i) {
            TStep& step = plan[i];
            if (step.folder) {
                std::error_code ec;
                // create_directory returns false without an error when the folder is already
                // there, so only a real error raises.
                if (!step.existed && !fs::create_directory(step.target, ec) && ec)
                    RaiseOSError(ec, step.target.string());
                done.push_back(step);
                continue;
            }
            // The old file is moved aside rather than overwritten, so a failed move can put it
            // back. A rename needs no write permission on the file, so read-only files are
            // replaced too.
            if (step.existed) {
                step.backup = BackupName(step.target);
                std::error_code ec;
                fs::rename(step.target, step.backup, ec);
                if (ec) RaiseOSError(ec, step.target.string());
            }
            try {
                MoveFile(sourceRoot / items[i].path, step.target);
            } catch (...) {
                std::error_code ec;
                if (step.existed) fs::rename(step.backup, step.target, ec);
                throw;
            }
            done.push_back(step);
        }
    } catch (...) {
        Undo(done);
        throw;
    }
    // Everything is in place: the replaced files can go.
    for (const TStep& step : done) {
        std::error_code ec;
        if (!step.folder && step.existed) fs::remove(step.backup, ec);
    }
}
