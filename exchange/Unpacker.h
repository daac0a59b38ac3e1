#pragma once
// Unpacking of the received ZIP and RAR archives (RAR 4 and RAR 5) into a
// target folder, all or nothing.
//
// Every entry is unpacked into a fresh hidden folder inside the target, and
// only when the whole archive came out sound are the files moved into place
// (TreeMove.h): existing files of the same name, read-only ones too, are
// replaced; folders of the archive are kept as folders. A failed or cancelled
// archive leaves the target as it was.
//
// Sound means: every checksum right (the ones libarchive checks and, for RAR,
// the stored ones it leaves out), no warning from libarchive, every name
// inside the target (ArchivePath.h) and none in a top folder "openssl" (any
// letter case: where the installation keeps the keys and certificates it
// trusts), no device file, and the bounds below kept. A link entry (symbolic or hard) that names a file of the same archive
// becomes a copy of that file; a link that leaves the target is refused; a
// link to a folder or to a name the archive does not hold is left out.
// Files are written with the usual permissions (the archive's read-only
// marks are not kept, so that the next unpacking and the tables can write
// them) and keep the archive's modification time.
//
// Names stored in code page 866 without the UTF-8 flag (Windows archivers)
// come out right whatever the program's locale.
//
// Failures raise Exception with the texts the exchange shows:
//   ZIP, wrong checksum:      "Неверная контрольная сумма архива"
//   ZIP, any other damage:    "Неверный формат архива"
//   RAR, any failure:         "Ошибка при распаковке RAR-архива:\r" + the reason
//   a refused name or link, a device file, a bound passed: a text of its own
//     (after the RAR prefix for RAR archives)
//   an entry aimed at the folder that holds what the installation trusts
//     ("openssl"): EForbiddenArchiveEntry, "Недопустимое имя в архиве: «name»",
//     so that the exchange refuses the archive as the supplier's mistake
// A missing or unreadable archive and a failing disk raise EOSError with the
// system's text. Cancel raises EAbort, never one of the texts above.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/ProgressPort.h"
#include "engine/base/Exception.h"
#include "exchange/TreeMove.h"

enum class TArchiveKind { Zip, Rar };

// ".ZIP" or ".RAR" in any letter case; nullopt for every other name.
std::optional<TArchiveKind> ArchiveKindOf(const std::filesystem::path& name);

// Bounds against archives that unpack to far more than they hold ("zip
// bombs") or fill the disk. The unpacked bytes of all entries together may not
// pass maxTotalBytes, nor ratioAllowance + maxRatio × the archive's size; the
// target's file system must keep minFreeBytes free. The defaults let through
// any archive a supplier sends (tables, memo files and pictures rarely pass a
// ratio of 100, and 4 GiB is far beyond any price list), while a bomb stops
// after writing at most its bound into the hidden folder, which is removed.
// An archive holding an entry for a place no received file may write.
class EForbiddenArchiveEntry : public Exception {
public:
    using Exception::Exception;
};

struct TUnpackLimits {
    int64_t maxTotalBytes = int64_t{4} << 30;
    int64_t maxRatio = 1000;
    int64_t ratioAllowance = int64_t{64} << 20;
    int64_t maxEntries = 100000;
    int64_t minFreeBytes = int64_t{32} << 20;
};

class TUnpacker {
public:
    // True when the user pressed Cancel.
    using TCancelCheck = std::function<bool()>;

    // Progress runs 0..100 over the archive's bytes; the cancel check runs
    // after every piece of data (at most 256 KiB) and every entry.
    TUnpacker(TProgressPort& progress, TCancelCheck cancelled, TUnpackLimits limits = {});

    // Looks at the whole archive unpacked into its hidden folder (stagingRoot,
    // the items relative to it) before anything goes into place; an exception
    // from it refuses the archive and leaves the target as it was.
    using TStagedCheck = std::function<void(const std::filesystem::path& stagingRoot,
                                            const std::vector<TTreeItem>& items)>;

    // Unpacks every entry of `archive`, read as `kind`, into targetFolder
    // (created when missing).
    void Unpack(const std::filesystem::path& archive, TArchiveKind kind,
                const std::filesystem::path& targetFolder, const TStagedCheck& check = {});

    // The hidden folders left by an unpacking that was killed are named so;
    // Unpack removes any it finds in its target first.
    static constexpr const char* WorkFolderPrefix = ".unpack-";

private:
    TProgressPort& progress_;
    TCancelCheck cancelled_;
    TUnpackLimits limits_;
};
