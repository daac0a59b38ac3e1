#pragma once
// INI files in Windows-1251 behind a UTF-8 interface: the order settings files,
// the window-placement file, "update.ini", "AutoRun.inf", "openssl.cnf".
//
// Sections ("[Options]") and keys ("ClientId=12") are found ignoring letter
// case, Cyrillic included; blanks around names and values do not count; lines
// starting with ";" or "#" are comments. Reading a value strips one pair of
// matching quotes ('...' or "...") around it, so a written value that begins
// and ends with the same quote character is wrapped in one more pair of double
// quotes, and every text reads back as it was written (except for blanks around
// it). Line breaks inside a written value become blanks.
//
// Every write reaches the file at once: the whole file is written to a
// temporary file beside it, which then replaces it, so a reader never sees half
// a file. Lines, comments, blank lines and order of the existing file are kept;
// a changed key keeps its spelling and the layout before its value. Each call
// rereads the file when it changed on disk since it was last seen. Numbers and
// dates are read and written with FixedFormat, never with the process locale.
//
// Numbers, logical values and dates that cannot be read give the default.

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/DateTime.h"

class TIniFile {
public:
    // The file is looked up ignoring letter case (engine/FileNameCase.h); a missing
    // file reads as empty and is created by the first write.
    explicit TIniFile(std::filesystem::path fileName);

    // The file's path as found on disk.
    const std::filesystem::path& FileName() const { return path_; }

    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view fallback = {});
    // Decimal (or "$"/"0x" hexadecimal) integers.
    int ReadInteger(std::string_view section, std::string_view key, int fallback);
    // Any integer (non-zero is true), or "True"/"False" in any letter case.
    bool ReadBool(std::string_view section, std::string_view key, bool fallback);
    double ReadFloat(std::string_view section, std::string_view key, double fallback);
    // "dd.mm.yyyy[ h:mm[:ss]]".
    TDateTime ReadDateTime(std::string_view section, std::string_view key, TDateTime fallback);

    // The writes raise Exception for a section name that is empty or holds "]"
    // or a line break, and for a key that is empty, holds "=" or a line break,
    // or starts with "[", ";" or "#"; EIniFileError when the file cannot be
    // written.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int64_t value);
    // "1" or "0".
    void WriteBool(std::string_view section, std::string_view key, bool value);
    // The shortest text with "." (FixedFormat::FloatToStr).
    void WriteFloat(std::string_view section, std::string_view key, double value);
    // "dd.mm.yyyy h:mm:ss", the time left out at midnight.
    void WriteDateTime(std::string_view section, std::string_view key, TDateTime value);

    bool SectionExists(std::string_view section);
    bool ValueExists(std::string_view section, std::string_view key);
    // Section names in file order, each once.
    std::vector<std::string> ReadSections();
    // Key names of a section in file order, each once.
    std::vector<std::string> ReadSection(std::string_view section);
    // Keys and their values (quotes stripped) in file order, each key once.
    std::vector<std::pair<std::string, std::string>> ReadSectionValues(std::string_view section);

    // Removes the section with all its keys (every section of that name).
    void EraseSection(std::string_view section);
    // Removes the key (every entry of it in the section).
    void DeleteKey(std::string_view section, std::string_view key);

    // Writes have already reached the file; kept for the callers that flush.
    void UpdateFile() {}

private:
    struct Line {
        enum class Kind { Other, Section, Key };
        Kind kind = Kind::Other;
        std::string raw;        // the line's bytes without its line break
        std::string upper;      // section or key name, trimmed and upper-cased (Windows-1251)
        size_t valueStart = 0;  // Key: where the value begins in raw (after "=" and blanks)
    };

    void Refresh();
    void Load();
    void Save();
    // Index of the first key line of the section with that name, or npos.
    size_t FindKey(const std::string& upperSection, const std::string& upperKey) const;
    // True when line i lies in the section (upper-cased name).
    std::vector<bool> SectionMembership(const std::string& upperSection) const;
    void SetValue(std::string_view section, std::string_view key, std::string_view value);

    std::filesystem::path given_;
    std::filesystem::path path_;
    std::vector<Line> lines_;
    std::string lineBreak_ = "\r\n";
    // What the file looked like when it was last read or written.
    bool seenExists_ = false;
    uintmax_t seenSize_ = 0;
    std::filesystem::file_time_type seenTime_{};
    bool loaded_ = false;
};
