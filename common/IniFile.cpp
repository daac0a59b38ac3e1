/*
 * Keeps an INI file in memory as its lines, each with its kind, its upper-cased section or key
 * name and where its value starts, so comments, blank and unknown lines survive every rewrite
 * unchanged. Each read or write first calls Refresh, which reloads whenever the file's existence,
 * size or write time differs from the snapshot taken at the last Load or Save. Writes edit the
 * lines and call Save at once, which writes a temporary file beside the target and renames it over
 * it. Names and values come and go as UTF-8, are stored as Windows-1251 bytes, and names compare
 * after AnsiUpper.
 */
#include "common/IniFile.h"
#include "common/SystemErrorText.h"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

#include "common/Exceptions.h"
#include "common/FixedFormat.h"
#include "engine/text/FileNameCase.h"
#include "engine/text/TextCase.h"
#include "engine/text/AnsiText.h"
#include "engine/text/CodePages.h"

namespace fs = std::filesystem;

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

bool IsQuote(char c) {
    return c == '"' || c == '\'';
}

// Both ends must carry the same quote mark, single or double; a text of one quote mark is too
// short to count.
bool IsQuoted(std::string_view text) {
    return text.size() >= 2 && IsQuote(text.front()) && text.back() == text.front();
}

// A section or key name from the caller: trimmed Windows-1251 bytes.
std::string NameBytes(std::string_view utf8) {
    // Converted before trimming, so the trimmed bytes are exactly what Load compares against.
    return std::string(Trim(Utf8ToCp1251(utf8)));
}

void CheckSectionName(const std::string& bytes, std::string_view given) {
    // A ']' would end the header early and a line break would split it, so Load would read another
    // name.
    if (bytes.empty() || bytes.find_first_of("]\r\n") != std::string::npos)
        throw Exception("Недопустимое имя раздела INI-файла: \"" + std::string(given) + "\"");
}

void CheckKeyName(const std::string& bytes, std::string_view given) {
    // An '=' would split the key, and a leading '[', ';' or '#' would make Load take the line as a
    // section or a comment.
    if (bytes.empty() || bytes.find_first_of("=\r\n") != std::string::npos || bytes[0] == '[' ||
        bytes[0] == ';' || bytes[0] == '#')
        throw Exception("Недопустимое имя ключа INI-файла: \"" + std::string(given) + "\"");
}

// The bytes a value is stored as: line breaks turned into blanks, and one more
// pair of double quotes around a value that reading would otherwise unquote.
std::string StoredValue(std::string_view utf8) {
    // A CR LF pair becomes one blank and a lone CR or LF one blank each, so a value always stays
    // on its line. A value already in matching quotes is wrapped once more, and ReadString strips
    // only the outer pair.
    std::string text;
    text.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        if (c == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') continue;
        text += c == '\r' || c == '\n' ? ' ' : c;
    }
    std::string bytes = Utf8ToCp1251(text);
    if (IsQuoted(bytes)) bytes = '"' + bytes + '"';
    return bytes;
}

// On false the size is zero and the time default, so two states of an absent or non-regular file
// compare equal and cause no reload.
bool FileSnapshot(const fs::path& path, uintmax_t& size, fs::file_time_type& time) {
    size = 0;
    time = {};
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return false;
    size = fs::file_size(path, ec);
    if (ec) return false;
    time = fs::last_write_time(path, ec);
    return !ec;
}

}  // namespace

TIniFile::TIniFile(fs::path fileName) : given_(std::move(fileName)) {
    // The given name is kept so Refresh can resolve it again when the resolved path no longer
    // exists.
    path_ = ResolveFileName(given_);
}

void TIniFile::Refresh() {
    std::error_code ec;
    if (!fs::exists(path_, ec)) path_ = ResolveFileName(given_);
    uintmax_t size = 0;
    fs::file_time_type time{};
    const bool exists = FileSnapshot(path_, size, time);
    // The first call always loads; later ones only when the snapshot changed since it was last
    // taken.
    if (!loaded_ || exists != seenExists_ || size != seenSize_ || time != seenTime_) Load();
}

void TIniFile::Load() {
    lines_.clear();
    // A missing file leaves no lines and CR LF as the break that Save will use.
    lineBreak_ = "\r\n";
    seenExists_ = FileSnapshot(path_, seenSize_, seenTime_);
    loaded_ = true;
    if (!seenExists_) return;
    std::ifstream in(path_, std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    const size_t firstBreak = content.find('\n');
    // The break style follows the first line only: an LF without CR before it selects LF for the
    // whole file.
    if (firstBreak != std::string::npos && (firstBreak == 0 || content[firstBreak - 1] != '\r'))
        lineBreak_ = "\n";
    size_t start = 0;
    // Text after the last break forms a last line; a final break adds no empty line, since the
    // loop ends at the content's end.
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos) end = content.size();
        Line line;
        line.raw = content.substr(start, end - start);
        if (!line.raw.empty() && line.raw.back() == '\r') line.raw.pop_back();
        start = end + 1;

        const std::string_view text = Trim(line.raw);
        if (text.empty() || text[0] == ';' || text[0] == '#') {
            // comment or blank line
        } else if (text[0] == '[') {
            const size_t close = text.find(']');
            // A '[' line without ']' is neither a section nor a key, even if it holds '=';
            // anything after ']' is ignored.
            if (close != std::string_view::npos) {
                line.kind = Line::Kind::Section;
                line.upper = AnsiUpper(Trim(text.substr(1, close - 1)));
            }
        } else if (const size_t eq = line.raw.find('='); eq != std::string::npos) {
            const std::string_view key = Trim(std::string_view(line.raw).substr(0, eq));
            if (!key.empty()) {
                line.kind = Line::Kind::Key;
                line.upper = AnsiUpper(key);
                // `valueStart` indexes the raw line, past the blanks after '=', so SetValue can
                // keep everything before it.
                line.valueStart = eq + 1;
                while (line.valueStart < line.raw.size() && IsBlank(line.raw[line.valueStart]))
                    ++line.valueStart;
            }
        }
        lines_.push_back(std::move(line));
    }
}

void TIniFile::Save() {
    std::string content;
    for (const Line& line : lines_) {
        // Every line, the last included, ends with the break style found on load.
        content += line.raw;
        content += lineBreak_;
    }
    std::error_code ec;
    // Replace the file a symbolic link points to, not the link.
    fs::path target = path_;
    if (fs::is_symlink(target, ec)) target = fs::weakly_canonical(target, ec);

    thread_local std::mt19937_64 random{std::random_device{}()};
    const fs::path temporary =
        target.string() + ".~" + FixedFormat::IntToStr(static_cast<int64_t>(random() >> 1));
    auto fail = [&](int error) {
        fs::remove(temporary, ec);
        // An error code of zero, as when a stream fails without setting errno, is reported as EIO.
        throw EIniFileError(SystemErrorText(
            std::error_code(error ? error : EIO, std::generic_category()), target.string()));
    };
    {
        // errno is cleared first so an earlier error is not reported for this write.
        errno = 0;
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) fail(errno);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        out.close();
        if (!out) fail(errno);
    }
    const fs::file_status old = fs::status(target, ec);
    // The old file's permissions are copied so the rename does not change them.
    if (!ec && fs::exists(old)) fs::permissions(temporary, old.permissions(), ec);
    fs::rename(temporary, target, ec);
    if (ec) fail(ec.value());
    // The new snapshot keeps the next Refresh from reloading this object's own write.
    seenExists_ = FileSnapshot(path_, seenSize_, seenTime_);
}

std::vector<bool> TIniFile::SectionMembership(const std::string& upperSection) const {
    // Marks each line lying in any section of that name, header included; lines before the first
    // header are outside. With [A] x [B] y [A] z, the lines of both [A] parts are marked.
    std::vector<bool> inside(lines_.size(), false);
    bool current = false;
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind == Line::Kind::Section) current = lines_[i].upper == upperSection;
        inside[i] = current;
    }
    return inside;
}

// Returns the first matching key over all sections of that name, or npos.
size_t TIniFile::FindKey(const std::string& upperSection, const std::string& upperKey) const {
    bool current = false;
    for (size_t i = 0; i < lines_.size(); ++i) {
        const Line& line = lines_[i];
        if (line.kind == Line::Kind::Section)
            current = line.upper == upperSection;
        else if (current && line.kind == Line::Kind::Key && line.upper == upperKey)
            return i;
    }
    return std::string::npos;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view fallback) {
    Refresh();
    const size_t i = FindKey(AnsiUpper(NameBytes(section)), AnsiUpper(NameBytes(key)));
    if (i == std::string::npos) return std::string(fallback);
    // The value is trimmed before one pair of matching quotes is removed, so blanks at the ends of
    // a stored value are not returned.
    std::string_view value = Trim(std::string_view(lines_[i].raw).substr(lines_[i].valueStart));
    if (IsQuoted(value)) value = value.substr(1, value.size() - 2);
    return Cp1251ToUtf8(value);
}

int TIniFile::ReadInteger(std::string_view section, std::string_view key, int fallback) {
    int value;
    return FixedFormat::TryStrToInt(ReadString(section, key), value) ? value : fallback;
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool fallback) {
    const std::string text = ReadString(section, key);
    int64_t number;
    // Any integer text counts, nonzero being true; otherwise only the words true and false as
    // SameText compares them, and anything else gives the fallback.
    if (FixedFormat::TryStrToInt(text, number)) return number != 0;
    const std::string_view word = Trim(text);
    if (SameText(word, "true")) return true;
    if (SameText(word, "false")) return false;
    return fallback;
}

double TIniFile::ReadFloat(std::string_view section, std::string_view key, double fallback) {
    double value;
    return FixedFormat::TryStrToFloat(ReadString(section, key), value) ? value : fallback;
}

TDateTime TIniFile::ReadDateTime(std::string_view section, std::string_view key,
                                 TDateTime fallback) {
    TDateTime value;
    return FixedFormat::TryStrToDateTime(ReadString(section, key), value) ? value : fallback;
}

void TIniFile::SetValue(std::string_view section, std::string_view key, std::string_view value) {
    // Names are checked before Refresh, so an invalid name throws with the lines untouched.
    const std::string sectionBytes = NameBytes(section);
    const std::string keyBytes = NameBytes(key);
    CheckSectionName(sectionBytes, section);
    CheckKeyName(keyBytes, key);
    const std::string stored = StoredValue(value);
    const std::string upperSection = AnsiUpper(sectionBytes);
    const std::string upperKey = AnsiUpper(keyBytes);
    Refresh();

    Line entry;
    entry.kind = Line::Kind::Key;
    // A new entry is written as key=value with no blanks.
    entry.raw = keyBytes + "=" + stored;
    entry.upper = upperKey;
    entry.valueStart = keyBytes.size() + 1;

    if (const size_t i = FindKey(upperSection, upperKey); i != std::string::npos) {
        // Keep the key's spelling and everything up to its value.
        lines_[i].raw = lines_[i].raw.substr(0, lines_[i].valueStart) + stored;
    } else {
        // After the last key of the first section of that name, or a new section.
        size_t header = std::string::npos, insertAt = std::string::npos;
        for (size_t j = 0; j < lines_.size(); ++j) {
            const Line& line = lines_[j];
            if (line.kind == Line::Kind::Section) {
                // The search ends at the first header after the found one, so later sections of
                // the same name never get the new key; a section without keys gets it right under
                // its header.
                if (header != std::string::npos) break;
                if (line.upper == upperSection) header = insertAt = j;
            } else if (header != std::string::npos && line.kind == Line::Kind::Key) {
                // Blank and comment lines after the last key stay after the new entry.
                insertAt = j;
            }
        }
        if (header != std::string::npos) {
            lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt + 1), entry);
        } else {
            // A blank line parts a new section from a non-blank last line.
            if (!lines_.empty() && !Trim(lines_.back().raw).empty()) lines_.push_back(Line{});
            Line head;
            head.kind = Line::Kind::Section;
            head.raw = "[" + sectionBytes + "]";
            head.upper = upperSection;
            lines_.push_back(std::move(head));
            lines_.push_back(std::move(entry));
        }
    }
    Save();
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    SetValue(section, key, value);
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int64_t value) {
    SetValue(section, key, FixedFormat::IntToStr(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    // Stored as "1" and "0", which ReadBool reads as integers.
    SetValue(section, key, value ? "1" : "0");
}

void TIniFile::WriteFloat(std::string_view section, std::string_view key, double value) {
    SetValue(section, key, FixedFormat::FloatToStr(value));
}

void TIniFile::WriteDateTime(std::string_view section, std::string_view key, TDateTime value) {
    // Midnight values are written as a date alone, which ReadDateTime reads back as time zero.
    SetValue(section, key, FixedFormat::DateTimeToStr(value));
}

bool TIniFile::SectionExists(std::string_view section) {
    Refresh();
    const std::string upper = AnsiUpper(NameBytes(section));
    for (const Line& line : lines_)
        if (line.kind == Line::Kind::Section && line.upper == upper) return true;
    return false;
}

bool TIniFile::ValueExists(std::string_view section, std::string_view key) {
    Refresh();
    return FindKey(AnsiUpper(NameBytes(section)), AnsiUpper(NameBytes(key))) != std::string::npos;
}

std::vector<std::string> TIniFile::ReadSections() {
    Refresh();
    std::vector<std::string> names, seen;
    for (const Line& line : lines_) {
        if (line.kind != Line::Kind::Section) continue;
        bool known = false;
        // Names compare upper-cased, so only the first spelling of a repeated section is returned.
        for (const std::string& s : seen) known = known || s == line.upper;
        if (known) continue;
        seen.push_back(line.upper);
        const std::string_view text = Trim(line.raw);
        names.push_back(Cp1251ToUtf8(Trim(text.substr(1, text.find(']') - 1))));
    }
    return names;
}

std::vector<std::pair<std::string, std::string>> TIniFile::ReadSectionValues(
    std::string_view section) {
    Refresh();
    const std::vector<bool> inside = SectionMembership(AnsiUpper(NameBytes(section)));
    std::vector<std::pair<std::string, std::string>> values;
    std::vector<std::string> seen;
    for (size_t i = 0; i < lines_.size(); ++i) {
        const Line& line = lines_[i];
        // Only a key's first occurrence is listed, as FindKey would find it, with the key text up
        // to '=' as written.
        if (!inside[i] || line.kind != Line::Kind::Key) continue;
        bool known = false;
        for (const std::string& s : seen) known = known || s == line.upper;
        if (known) continue;
        seen.push_back(line.upper);
        const std::string_view raw(line.raw);
        std::string_view value = Trim(raw.substr(line.valueStart));
        if (IsQuoted(value)) value = value.substr(1, value.size() - 2);
        values.emplace_back(Cp1251ToUtf8(Trim(raw.substr(0, raw.find('=')))), Cp1251ToUtf8(value));
    }
    return values;
}

std::vector<std::string> TIniFile::ReadSection(std::string_view section) {
    std::vector<std::string> keys;
    for (auto& [key, value] : ReadSectionValues(section)) keys.push_back(std::move(key));
    return keys;
}

void TIniFile::EraseSection(std::string_view section) {
    Refresh();
    const std::vector<bool> inside = SectionMembership(AnsiUpper(NameBytes(section)));
    std::vector<Line> kept;
    for (size_t i = 0; i < lines_.size(); ++i)
        if (!inside[i]) kept.push_back(lines_[i]);
    // Nothing is saved when nothing was removed.
    if (kept.size() == lines_.size()) return;
    lines_ = std::move(kept);
    Save();
}

void TIniFile::DeleteKey(std::string_view section, std::string_view key) {
    Refresh();
    const std::vector<bool> inside = SectionMembership(AnsiUpper(NameBytes(section)));
    const std::string upperKey = AnsiUpper(NameBytes(key));
    std::vector<Line> kept;
    for (size_t i = 0; i < lines_.size(); ++i)
        if (!(inside[i] && lines_[i].kind == Line::Kind::Key && lines_[i].upper == upperKey))
            kept.push_back(lines_[i]);
    if (kept.size() == lines_.size()) return;
    lines_ = std::move(kept);
    Save();
}
