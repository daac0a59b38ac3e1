#pragma once
// A file written under a temporary name beside its target and renamed over
// it only when it is whole: a failure, a full disk or a Cancel leaves no
// half-written file under the chosen name (an older file of that name stays
// as it was until the rename).

#include <filesystem>
#include <string>
#include <vector>

class TTargetFile {
public:
    // Raises the system's error text when the target's folder is missing or
    // cannot be written.
    explicit TTargetFile(const std::filesystem::path& target);
    // Removes the temporary file (and its companions) unless committed.
    ~TTargetFile();
    TTargetFile(const TTargetFile&) = delete;
    TTargetFile& operator=(const TTargetFile&) = delete;

    const std::filesystem::path& Target() const { return target_; }
    // The temporary name: the target's folder, a hidden name, the target's
    // extension (the table engine needs ".dbf").
    const std::filesystem::path& TempPath() const { return temp_; }
    // A file written beside the temporary one under its name with another
    // extension (a table's memo file), renamed with it.
    void AddCompanion(const std::string& extension);

    // Writes the bytes as the temporary file; raises the system's error text.
    void WriteAll(const std::string& bytes);
    // Puts the temporary file (and companions) to the disk and renames it over
    // the target; raises the system's error text.
    void Commit();
    // Copies the bytes of a file into another (created or emptied); raises
    // the system's error text (a full disk says so).
    static void CopyBytes(const std::filesystem::path& from, const std::filesystem::path& to);
    // Raises the system's error text of the last failed call (EIO when none).
    [[noreturn]] static void RaiseWriteError(const std::filesystem::path& path);

private:
    std::filesystem::path target_;
    std::filesystem::path temp_;
    std::vector<std::string> companions_;
    bool committed_ = false;
};
