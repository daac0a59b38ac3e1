/*
 * Unpacks a ZIP or RAR archive with libarchive into a hidden work folder made inside the target,
 * then hands the result to MoveTreeInto, so a refused or broken archive leaves the target as it
 * was. TExtraction reads the entries in order. It checks names, the entry count, the total size
 * against a cap set by the archive's size and free disk space, and writes each file. Names equal
 * ignoring case become one. Links become copies at the end. For RAR it also checks each entry
 * against separately read headers, CRC included. TArchiveFault is turned in Unpack into the user's
 * text or EForbiddenArchiveEntry, and a pending cancellation wins over any failure.
 */
#include "exchange/Unpacker.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <unordered_map>

#include "common/Exceptions.h"
#include "common/PlainFileName.h"
#include "engine/text/TextCase.h"
#include "exchange/ArchivePath.h"
#include "exchange/RarHeaders.h"
#include "exchange/TreeMove.h"
#include "exchange/Utf8Locale.h"

namespace fs = std::filesystem;

namespace {

// Block size for opening the archive and size of the data buffer.
constexpr size_t DataPiece = 256 * 1024;
// The free space of the target is looked at again after this many bytes.
constexpr int64_t SpaceCheckStep = int64_t{64} << 20;

// Why an archive is refused; turned into the user's text by kind.
enum class TFault { Checksum, Format, Refused, ForbiddenPlace };

// Internal only: Unpack catches it and rethrows it as one of the program's exceptions.
struct TArchiveFault {
    TFault fault;
    std::string reason;  // for RAR archives and refusals
};

[[noreturn]] void Refuse(std::string reason) {
    throw TArchiveFault{TFault::Refused, std::move(reason)};
}

// Owns the hidden work folder inside the target; removes it with whatever it
// still holds.
class TWorkFolder {
public:
    // mkdtemp replaces the six X characters to make a new, unique folder and fails with errno set.
    explicit TWorkFolder(const fs::path& target) {
        std::string pattern = (target / (std::string(TUnpacker::WorkFolderPrefix) + "XXXXXX"));
        if (!mkdtemp(pattern.data())) RaiseOSError(errno, target.string());
        path_ = pattern;
    }
    // Runs on every exit from Unpack, success included, since MoveTreeInto moves the items out and
    // leaves the folder itself. Errors are ignored.
    ~TWorkFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TWorkFolder(const TWorkFolder&) = delete;
    TWorkFolder& operator=(const TWorkFolder&) = delete;
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

struct TArchiveCloser {
    void operator()(archive* a) const { archive_read_free(a); }
};

// Release hands the descriptor over so that File can check close's result itself without the
// destructor closing it a second time.
class TFileDescriptor {
public:
    explicit TFileDescriptor(int fd) : fd_(fd) {}
    ~TFileDescriptor() {
        if (fd_ >= 0) close(fd_);
    }
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;
    int Get() const { return fd_; }
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// Loops until everything is written, continuing after short writes and retrying on EINTR.
void WriteAll(int fd, const char* data, size_t size, const fs::path& path) {
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            RaiseOSError(errno, path.string());
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
}

// Whole MiB, rounded down: 3,000,000 bytes gives "2".
std::string MegabytesText(int64_t bytes) {
    return std::to_string(bytes >> 20);
}

// One run over one archive into the work folder.
class TExtraction {
public:
    TExtraction(const fs::path& archivePath, TArchiveKind kind, const fs::path& work,
                int64_t archiveSize, const TUnpackLimits& limits, TProgressPort& progress,
                const TUnpacker::TCancelCheck& cancelled)
        : archivePath_(archivePath),
          kind_(kind),
          work_(work),
          archiveSize_(archiveSize),
          limits_(limits),
          progress_(progress),
          cancelled_(cancelled),
          buffer_(DataPiece) {
        // The cap is allowance plus ratio times archive size, saturating at INT64_MAX. Example: a
        // 10 MiB archive, ratio 100 and a 1 MiB allowance give 1001 MiB, then the smaller of that
        // and maxTotalBytes. A zero ratio or an empty archive leaves the allowance alone.
        const int64_t byRatio =
            limits.maxRatio > 0 && archiveSize > 0
                ? (archiveSize > (INT64_MAX - limits.ratioAllowance) / limits.maxRatio
                       ? INT64_MAX
                       : limits.ratioAllowance + limits.maxRatio * archiveSize)
                : limits.ratioAllowance;
        allowed_ = std::min(limits.maxTotalBytes, byRatio);
    }

    // The files and folders made, parents before what they hold.
    const std::vector<TTreeItem>& Items() const { return items_; }

    // RAR headers are read first so that each entry can be paired with one. Free space is checked
    // before any writing. The CP866 option sets how libarchive reads names. Links are copied only
    // after every entry is out.
    void Run() {
        if (kind_ == TArchiveKind::Rar) {
            rarHeaders_ = ReadRarFileHeaders(archivePath_, static_cast<size_t>(limits_.maxEntries));
            if (!rarHeaders_) throw TArchiveFault{TFault::Format, "Заголовки архива не читаются"};
        }
        CheckFreeSpace(0);
        std::unique_ptr<archive, TArchiveCloser> reader(archive_read_new());
        if (!reader) throw std::bad_alloc();
        a_ = reader.get();
        if (kind_ == TArchiveKind::Zip) {
            archive_read_support_format_zip(a_);
            archive_read_set_format_option(a_, "zip", "hdrcharset", "CP866");
        } else {
            archive_read_support_format_rar(a_);
            archive_read_support_format_rar5(a_);
            archive_read_set_format_option(a_, "rar", "hdrcharset", "CP866");
        }
        if (archive_read_open_filename(a_, archivePath_.c_str(), DataPiece) != ARCHIVE_OK)
            LibraryFault("Повреждён заголовок архива");
        for (;;) {
            CheckCancel();
            entryName_.clear();  // a damaged header belongs to no entry yet
            archive_entry* entry = nullptr;
            const int result = archive_read_next_header(a_, &entry);
            if (result == ARCHIVE_EOF) break;
            if (result != ARCHIVE_OK) LibraryFault("Повреждён заголовок архива");
            // Counted before the entry is handled: with maxEntries 1000, the 1001st entry is
            // refused.
            if (++entries_ > limits_.maxEntries)
                Refuse("В архиве больше " + std::to_string(limits_.maxEntries) + " файлов");
            Entry(entry);
            Progress();
        }
        MakeLinkCopies();
    }

private:
    struct TLink {
        std::vector<std::string> parts;
        std::vector<std::string> target;
    };
    struct TNode {
        std::string path;  // spelling in the work folder
        bool folder;
    };

    void CheckCancel() {
        if (cancelled_ && cancelled_()) Abort();
    }

    // Percent of compressed bytes read so far, clamped to the archive size. For example, 5 MiB of
    // 20 MiB gives 25. An empty archive reports 100. Only changes reach the port.
    void Progress() {
        const int64_t done = archive_filter_bytes(a_, -1);
        const int percent =
            archiveSize_ > 0
                ? static_cast<int>(std::clamp<int64_t>(done, 0, archiveSize_) * 100 / archiveSize_)
                : 100;
        if (percent != lastPercent_) {
            lastPercent_ = percent;
            progress_.SetProgress(percent);
        }
    }

    // A failure that libarchive reported; its text may be missing.
    [[noreturn]] void LibraryFault(const char* fallback) {
        // A libarchive text containing "CRC" is classed as a checksum fault. The current entry's
        // name, when set, goes in front.
        const char* text = archive_error_string(a_);
        std::string reason = text && *text ? text : fallback;
        if (!entryName_.empty()) reason = entryName_ + ": " + reason;
        const bool checksum = text && std::string(text).find("CRC") != std::string::npos;
        throw TArchiveFault{checksum ? TFault::Checksum : TFault::Format, reason};
    }

    // Takes the UTF-8 name, falling back to the raw one. NextRarHeader is called for every entry,
    // links and folders too, so headers stay in step with entries. A top part "OpenSSL" in any
    // case is refused as a forbidden place.
    void Entry(archive_entry* entry) {
        const char* name = archive_entry_pathname_utf8(entry);
        if (!name) name = archive_entry_pathname(entry);
        if (!name) {
            entryName_.clear();
            throw TArchiveFault{TFault::Format, "Имя файла в архиве не читается"};
        }
        entryName_ = name;
        const TRarFileHeader* header = NextRarHeader();

        std::vector<std::string> parts;
        if (!SplitArchivePath(entryName_, parts))
            Refuse("Недопустимое имя в архиве: " + entryName_);
        // The "openssl" folder holds what the installation trusts (the
        // supplier's update key, the server's certificate, the OpenSSL
        // program): nothing received may write there.
        if (!parts.empty() && UpperCaseText(parts.front()) == "OPENSSL")
            throw TArchiveFault{TFault::ForbiddenPlace,
                                "Недопустимое имя в архиве: «" + EscapedName(entryName_) + "»"};
        // A hard link passes no folder and a symbolic link passes its own folder, so they are
        // resolved from different bases. Links are only recorded here; nothing is written until
        // MakeLinkCopies.
        const char* hardlink = archive_entry_hardlink_utf8(entry);
        if (!hardlink) hardlink = archive_entry_hardlink(entry);
        const mode_t type = archive_entry_filetype(entry);
        if (hardlink || type == AE_IFLNK) {
            const char* target = hardlink;
            if (!target) target = archive_entry_symlink_utf8(entry);
            if (!target) target = archive_entry_symlink(entry);
            std::vector<std::string> folder;
            if (!hardlink && !parts.empty()) folder.assign(parts.begin(), parts.end() - 1);
            TLink link{parts, {}};
            if (parts.empty() || !target || !ResolveLinkTarget(folder, target, link.target))
                Refuse("Ссылка в архиве указывает за пределы папки: " + entryName_);
            links_.push_back(std::move(link));
            return;
        }
        if (type == AE_IFDIR) {
            Folder(parts, parts.size());
            return;
        }
        // Devices, pipes and other special entries are refused.
        if (type != AE_IFREG) Refuse("Недопустимый тип файла в архиве: " + entryName_);
        if (parts.empty()) Refuse("Недопустимое имя в архиве: " + entryName_);
        // A RAR header marking a folder where libarchive reports a file means the two readings
        // disagree.
        if (header && header->directory) MismatchedHeaders();
        File(entry, parts, header);
    }

    // The header of this entry as the RAR headers tell it (RAR only).
    const TRarFileHeader* NextRarHeader() {
        if (!rarHeaders_) return nullptr;
        if (nextHeader_ >= rarHeaders_->size()) MismatchedHeaders();
        return &(*rarHeaders_)[nextHeader_++];
    }

    [[noreturn]] void MismatchedHeaders() {
        throw TArchiveFault{TFault::Format,
                            entryName_ + ": заголовки архива не соответствуют его содержимому"};
    }

    // The work-folder spelling of the first `count` parts as folders, made
    // where missing. Names equal ignoring case are one name, as on the system
    // the archives come from.
    std::string Folder(const std::vector<std::string>& parts, size_t count) {
        std::string path;
        for (size_t i = 0; i < count; ++i) {
            const std::string wanted = path.empty() ? parts[i] : path + "/" + parts[i];
            auto [it, added] = byKey_.try_emplace(UpperCaseText(wanted), nodes_.size());
            if (!added) {
                if (!nodes_[it->second].folder) Clash(wanted);
                path = nodes_[it->second].path;
                continue;
            }
            if (mkdir((work_ / wanted).c_str(), 0777) != 0) RaiseOSError(errno, wanted);
            nodes_.push_back({wanted, true});
            items_.push_back({wanted, true});
            path = wanted;
        }
        return path;
    }

    [[noreturn]] void Clash(const std::string& name) {
        Refuse("Имя в архиве занято и файлом, и папкой: " + name);
    }

    // The work-folder spelling of a file entry; a second entry of the same
    // name (ignoring case) replaces the first.
    std::string FilePath(const std::vector<std::string>& parts) {
        const std::string folder = Folder(parts, parts.size() - 1);
        const std::string wanted = folder.empty() ? parts.back() : folder + "/" + parts.back();
        auto [it, added] = byKey_.try_emplace(UpperCaseText(wanted), nodes_.size());
        if (!added) {
            if (nodes_[it->second].folder) Clash(wanted);
            return nodes_[it->second].path;
        }
        nodes_.push_back({wanted, false});
        items_.push_back({wanted, false});
        return wanted;
    }

    // Refuses as soon as the running total passes the cap. Free space is checked again every 64
    // MiB.
    void Count(int64_t bytes) {
        total_ += bytes;
        if (total_ > allowed_)
            Refuse("Архив распаковывается в слишком большой объём (более " +
                   MegabytesText(allowed_) + " МБ)");
        sinceSpaceCheck_ += bytes;
        if (sinceSpaceCheck_ >= SpaceCheckStep) {
            sinceSpaceCheck_ = 0;
            CheckFreeSpace(0);
        }
    }

    // If statvfs fails, no check is made. The product is taken in long double so that large block
    // counts cannot overflow.
    void CheckFreeSpace(int64_t needed) {
        struct statvfs info;
        if (statvfs(work_.c_str(), &info) != 0) return;
        const long double available = static_cast<long double>(info.f_bavail) * info.f_frsize;
        if (available < static_cast<long double>(limits_.minFreeBytes) + needed)
            Refuse("Недостаточно места на диске для распаковки архива");
    }

    // A size libarchive knows must match the RAR header's. A declared size is checked up front
    // against the remaining cap and free space. An unknown size is caught only by Count while
    // reading.
    void File(archive_entry* entry, const std::vector<std::string>& parts,
              const TRarFileHeader* header) {
        const bool sizeSet = archive_entry_size_is_set(entry);
        const int64_t declared = sizeSet ? archive_entry_size(entry) : -1;
        if (header && sizeSet && header->sizeKnown &&
            header->unpackedSize != static_cast<uint64_t>(declared))
            MismatchedHeaders();
        if (declared > 0) {
            if (declared > allowed_ - total_)
                Refuse("Архив распаковывается в слишком большой объём (более " +
                       MegabytesText(allowed_) + " МБ)");
            CheckFreeSpace(declared);
        }
        const std::string path = FilePath(parts);
        const fs::path full = work_ / path;
        TFileDescriptor fd(
            open(full.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (fd.Get() < 0) RaiseOSError(errno, path);
        uLong crc = crc32(0, nullptr, 0);
        int64_t written = 0;
        for (;;) {
            const la_ssize_t got = archive_read_data(a_, buffer_.data(), buffer_.size());
            if (got < 0) LibraryFault("Повреждены данные архива");
            if (got == 0) break;
            Count(got);
            if (header && header->hasCrc)
                crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer_.data()),
                            static_cast<uInt>(got));
            WriteAll(fd.Get(), buffer_.data(), static_cast<size_t>(got), path);
            written += got;
            Progress();
            CheckCancel();
        }
        if (sizeSet && written != declared)
            throw TArchiveFault{TFault::Format,
                                entryName_ + ": размер файла не совпадает с заголовком"};
        if (header && header->hasCrc && static_cast<uint32_t>(crc) != header->crc)
            throw TArchiveFault{TFault::Checksum, entryName_ + ": File CRC error"};
        // Only the modification time is set; UTIME_OMIT leaves the access time as it is. The
        // result of futimens is not checked.
        if (archive_entry_mtime_is_set(entry)) {
            const timespec times[2] = {
                {0, UTIME_OMIT},
                {archive_entry_mtime(entry), static_cast<long>(archive_entry_mtime_nsec(entry))}};
            futimens(fd.Get(), times);
        }
        // The result of close is checked, so an error reported only at close is still raised.
        if (close(fd.Release()) != 0) RaiseOSError(errno, path);
    }

    // Links become copies of the archived files they name, made once every
    // entry is out (a link may come before its file).
    void MakeLinkCopies() {
        for (const TLink& link : links_) {
            auto target = byKey_.find(UpperCaseText(JoinArchivePath(link.target)));
            if (target == byKey_.end() || nodes_[target->second].folder) continue;
            const fs::path from = work_ / nodes_[target->second].path;
            std::error_code ec;
            const auto size = fs::file_size(from, ec);
            if (ec) RaiseOSError(ec, nodes_[target->second].path);
            entryName_ = JoinArchivePath(link.parts);
            Count(static_cast<int64_t>(size));
            const std::string path = FilePath(link.parts);
            if (path == nodes_[target->second].path) continue;  // a link to itself
            fs::copy_file(from, work_ / path, fs::copy_options::overwrite_existing, ec);
            if (!ec) fs::last_write_time(work_ / path, fs::last_write_time(from), ec);
            if (ec) RaiseOSError(ec, path);
            CheckCancel();
        }
    }

    // References to the caller's objects; the extraction lives only inside Unpack's scope.
    const fs::path& archivePath_;
    const TArchiveKind kind_;
    const fs::path& work_;
    const int64_t archiveSize_;
    const TUnpackLimits& limits_;
    TProgressPort& progress_;
    const TUnpacker::TCancelCheck& cancelled_;
    std::vector<char> buffer_;
    archive* a_ = nullptr;

    // Empty for ZIP, so NextRarHeader returns null.
    std::optional<std::vector<TRarFileHeader>> rarHeaders_;
    size_t nextHeader_ = 0;
    std::string entryName_;
    int64_t entries_ = 0;
    int64_t allowed_ = 0;
    int64_t total_ = 0;
    int64_t sinceSpaceCheck_ = 0;
    int lastPercent_ = -1;
    std::vector<TNode> nodes_;
    std::unordered_map<std::string, size_t> byKey_;  // upper-cased path -> node
    std::vector<TTreeItem> items_;
    std::vector<TLink> links_;
};

// Work folders of an unpacking that was killed halfway.
void RemoveLeftovers(const fs::path& target) {
    std::error_code ec;
    const std::string prefix = TUnpacker::WorkFolderPrefix;
    for (fs::directory_iterator it(target, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code typeError;
        if (name.compare(0, prefix.size(), prefix) == 0 && it->is_directory(typeError) &&
            !it->is_symlink(typeError)) {
            std::error_code ignored;
            fs::remove_all(it->path(), ignored);
        }
    }
}

// RAR faults always carry the prefix and the reason, joined by "\r". ZIP checksum and format
// faults get fixed texts. Refusals show their own reason.
std::string UserText(TArchiveKind kind, const TArchiveFault& fault) {
    if (kind == TArchiveKind::Rar) return "Ошибка при распаковке RAR-архива:\r" + fault.reason;
    switch (fault.fault) {
        case TFault::Checksum:
            return "Неверная контрольная сумма архива";
        case TFault::Format:
            return "Неверный формат архива";
        case TFault::Refused:
        case TFault::ForbiddenPlace:
            break;
    }
    return fault.reason;
}

}  // namespace

// By extension alone, in any case: "data.Zip" is Zip. No extension gives nullopt.
std::optional<TArchiveKind> ArchiveKindOf(const fs::path& name) {
    const std::string extension = UpperCaseText(name.extension().string());
    if (extension == ".ZIP") return TArchiveKind::Zip;
    if (extension == ".RAR") return TArchiveKind::Rar;
    return std::nullopt;
}

TUnpacker::TUnpacker(TProgressPort& progress, TCancelCheck cancelled, TUnpackLimits limits)
    : progress_(progress), cancelled_(std::move(cancelled)), limits_(limits) {}

// Size and readability are checked before the target is touched. Leftovers are removed before a
// new work folder is made, which would otherwise look like one.
void TUnpacker::Unpack(const fs::path& archivePath, TArchiveKind kind, const fs::path& target,
                       const TStagedCheck& check) {
    std::error_code ec;
    const auto archiveSize = fs::file_size(archivePath, ec);
    if (ec) RaiseOSError(ec, archivePath.string());
    if (access(archivePath.c_str(), R_OK) != 0) RaiseOSError(errno, archivePath.string());
    fs::create_directories(target, ec);
    if (ec) RaiseOSError(ec, target.string());

    RemoveLeftovers(target);
    TWorkFolder work(target);
    const std::string workName = work.Path().filename().string();
    try {
        TUtf8LocaleScope utf8;
        TExtraction extraction(archivePath, kind, work.Path(), static_cast<int64_t>(archiveSize),
                               limits_, progress_, cancelled_);
        extraction.Run();
        // The work folder sits inside the target, so a top-level item with its name, ignoring
        // case, would land on the work folder itself.
        for (const TTreeItem& item : extraction.Items()) {
            if (UpperCaseText(item.path.substr(0, item.path.find('/'))) == UpperCaseText(workName))
                throw TArchiveFault{TFault::Refused, "Недопустимое имя в архиве: " + item.path};
        }
        // The caller's check sees the extracted tree before it is moved, and may throw to stop the
        // move.
        if (check) check(work.Path(), extraction.Items());
        // Last cancellation check before the target changes.
        if (cancelled_ && cancelled_()) Abort();
        MoveTreeInto(work.Path(), extraction.Items(), target);
    } catch (const TArchiveFault& fault) {
        // A cancellation pending when a fault arrives wins over the fault.
        if (cancelled_ && cancelled_()) Abort();
        if (fault.fault == TFault::ForbiddenPlace) throw EForbiddenArchiveEntry(fault.reason);
        throw Exception(UserText(kind, fault));
    } catch (const EAbort&) {
        throw;
    } catch (...) {
        // OS errors and MoveTreeInto failures pass through as they are, unless a cancellation is
        // pending.
        if (cancelled_ && cancelled_()) Abort();
        throw;
    }
    // Reached only when every item is in place.
    progress_.SetProgress(100);
}
