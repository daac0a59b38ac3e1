#pragma once
// File operations of the program. Every path is looked up ignoring letter case
// first (engine/FileNameCase.h). The operations that take `raise` report a failure
// by returning false, or, with raise set, by raising EOSError carrying the
// error's Russian text and the path ("Отказано в доступе: /data/PARAMS.DBF").

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "common/DateTime.h"

// Modification time of a file in local time; 0 when there is no such file (a
// folder counts as none).
TDateTime FileDateOf(const std::filesystem::path& path);

// Sets the modification time of a file; false when that fails.
bool SetFileDateOf(const std::filesystem::path& path, TDateTime time);

// Size of a file in bytes; -1 when there is no such file (a folder counts as
// none).
int64_t FileSizeOf(const std::filesystem::path& path);

// Deletes a file, making it writable first (a file the user marked read-only
// is still one the program owns). A missing file or a folder is a failure.
bool ForceDeleteFile(const std::filesystem::path& path, bool raise);

// Deletes every file of a folder whose name matches the mask of the last path
// component ("orders/*.dbf", FileMask.h), the way ForceDeleteFile does; folders
// are left alone. Without raise every file that can be deleted is, and the
// result is false when any could not; with raise the first failure raises.
// No matching file at all is success.
bool DeleteFilesByMask(const std::filesystem::path& mask, bool raise);

// Copies a file, its modification time included. Without overwrite an existing
// target is a failure ("File exists").
bool CopyFileTo(const std::filesystem::path& source, const std::filesystem::path& target,
                bool overwrite, bool raise);

// Renames or moves a file (across file systems by copying and deleting). Does
// nothing, successfully, when both names are equal ignoring letter case and
// surrounding blanks. Without replace an existing target is a failure.
bool MoveFileTo(const std::filesystem::path& source, const std::filesystem::path& target,
                bool replace, bool raise);

// Copies source over target so that target is at every moment either the old
// file or the whole copy: the copy is written under a temporary name beside
// target (target's name + ".$$$"), written to the disk, and then renamed over
// target. A failure removes the temporary file and leaves target as it was.
bool ReplaceFileWithCopy(const std::filesystem::path& source, const std::filesystem::path& target,
                         bool raise);

// Writes a file's (a folder's) data and entries to the disk; false on failure.
bool SyncFileToDisk(const std::filesystem::path& path);

// Whether files can be created in a folder (false on a read-only mount or
// without the permission); error tells why.
bool FolderWritable(const std::filesystem::path& folder, std::error_code& error);
