// Reading the first worksheet of an .xlsx workbook: the ZIP parts through
// libarchive, the XML through a small scan of tags and text.
#include "exchange/XlsxSheet.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Exception.h"
#include "engine/text/Utf8.h"

namespace {

// One tag of the XML text: its local name (prefix dropped), its attribute
// text, and whether it closes or is empty.
struct TTag {
    // A view into the scanned XML, valid only while that text lives; for "<x:sheet ...>" it holds
    // "sheet".
    std::string_view name;
    // Everything after the name, leading blank included, up to the "/" or ">" that ends the tag.
    std::string_view attributes;
    bool closing = false;
    bool empty = false;
};

// The next tag at or after pos; pos ends after it. Comments, declarations
// and processing instructions are skipped. False at the end of the text.
bool NextTag(std::string_view xml, size_t& pos, TTag& tag) {
    // The loop repeats only for skipped constructs; each pass moves pos past what it skipped, so
    // the scan always ends.
    for (;;) {
        const size_t open = xml.find('<', pos);
        if (open == std::string_view::npos) return false;
        // Comment text may hold "<" and ">", so it is jumped over whole; an unclosed comment ends
        // the scan as if the text had ended.
        if (xml.compare(open, 4, "<!--") == 0) {
            const size_t end = xml.find("-->", open + 4);
            if (end == std::string_view::npos) return false;
            pos = end + 3;
            continue;
        }
        // CDATA content is skipped together with its markup, so text inside it never reaches a
        // caller.
        if (xml.compare(open, 9, "<![CDATA[") == 0) {
            const size_t end = xml.find("]]>", open + 9);
            if (end == std::string_view::npos) return false;
            pos = end + 3;
            continue;
        }
        const size_t close = xml.find('>', open + 1);
        if (close == std::string_view::npos) return false;
        pos = close + 1;
        std::string_view body = xml.substr(open + 1, close - open - 1);
        // Declarations such as "<?xml ...?>" and "<!DOCTYPE ...>" give no tag; "<>" is dropped the
        // same way.
        if (body.empty() || body.front() == '?' || body.front() == '!') continue;
        tag = TTag{};
        if (body.front() == '/') {
            tag.closing = true;
            body.remove_prefix(1);
        }
        // For "<c r="A1"/>" the slash sets empty and is cut, leaving name "c" and attributes "
        // r="A1"".
        if (!body.empty() && body.back() == '/') {
            tag.empty = true;
            body.remove_suffix(1);
        }
        size_t nameEnd = body.find_first_of(" \t\r\n");
        if (nameEnd == std::string_view::npos) nameEnd = body.size();
        std::string_view name = body.substr(0, nameEnd);
        if (const size_t colon = name.find(':'); colon != std::string_view::npos)
            name.remove_prefix(colon + 1);
        tag.name = name;
        tag.attributes = body.substr(nameEnd);
        return true;
    }
}

// Appends text with the five XML entities and numeric references resolved: "&lt;b&gt;" becomes
// "<b>", "&#x41;" becomes "A".
void AppendDecoded(std::string& out, std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
            continue;
        }
        const size_t semi = text.find(';', i);
        // An "&" with no ";" within 12 characters is kept as a plain "&", and scanning goes on
        // from the next character.
        if (semi == std::string_view::npos || semi - i > 12) {
            out += '&';
            continue;
        }
        const std::string_view entity = text.substr(i + 1, semi - i - 1);
        if (entity == "lt") out += '<';
        else if (entity == "gt") out += '>';
        else if (entity == "amp") out += '&';
        else if (entity == "quot") out += '"';
        else if (entity == "apos") out += '\'';
        else if (entity.size() > 1 && entity[0] == '#') {
            const bool hex = entity[1] == 'x' || entity[1] == 'X';
            const std::string_view digits = entity.substr(hex ? 2 : 1);
            uint32_t code = 0;
            const auto result =
                std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
            // A reference that does not parse to its end, is zero, lies beyond U+10FFFF or names a
            // surrogate comes out as "?".
            if (result.ec != std::errc() || result.ptr != digits.data() + digits.size() ||
                code == 0 || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000))
                code = '?';
            AppendUtf8(out, code);
        } else {
            // Unknown named entities are copied verbatim, "&" and ";" included.
            out.append(text.substr(i, semi - i + 1));
        }
        i = semi;
    }
}

// An attribute's value by its local name (any prefix); empty when missing.
std::string Attribute(std::string_view attributes, std::string_view name) {
    // Walks key="value" pairs left to right; the first key whose local name matches wins, so
    // "r:id" answers a request for "id".
    size_t pos = 0;
    while (pos < attributes.size()) {
        const size_t eq = attributes.find('=', pos);
        if (eq == std::string_view::npos) break;
        std::string_view key = attributes.substr(pos, eq - pos);
        while (!key.empty() && std::string_view(" \t\r\n").find(key.front()) != std::string_view::npos)
            key.remove_prefix(1);
        while (!key.empty() && std::string_view(" \t\r\n").find(key.back()) != std::string_view::npos)
            key.remove_suffix(1);
        size_t quote = eq + 1;
        while (quote < attributes.size() && (attributes[quote] == ' ' || attributes[quote] == '\t'))
            ++quote;
        // An unquoted value stops the walk, so attributes after it read as missing.
        if (quote >= attributes.size() || (attributes[quote] != '"' && attributes[quote] != '\''))
            break;
        const size_t end = attributes.find(attributes[quote], quote + 1);
        if (end == std::string_view::npos) break;
        if (const size_t colon = key.find(':'); colon != std::string_view::npos)
            key.remove_prefix(colon + 1);
        if (key == name) {
            std::string value;
            AppendDecoded(value, attributes.substr(quote + 1, end - quote - 1));
            return value;
        }
        pos = end + 1;
    }
    return {};
}

// The text up to the next tag.
std::string_view TextAt(std::string_view xml, size_t pos) {
    const size_t end = xml.find('<', pos);
    return xml.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
}

std::vector<std::string> SharedStrings(std::string_view xml) {
    std::vector<std::string> strings;
    size_t pos = 0;
    TTag tag;
    bool inItem = false;
    int phonetic = 0;  // inside <rPh>: reading aids, not the text
    std::string text;
    while (NextTag(xml, pos, tag)) {
        // Each closed or empty "si" adds one string in document order, which is what the indexes
        // of "s" cells count.
        if (tag.name == "si") {
            if (tag.closing) {
                strings.push_back(std::move(text));
                inItem = false;
            } else if (tag.empty) {
                strings.emplace_back();
            } else {
                text.clear();
                inItem = true;
            }
        } else if (tag.name == "rPh" && !tag.empty) {
            // A counter rather than a flag, so nested or repeated rPh blocks are left only when
            // every one has closed.
            phonetic += tag.closing ? -1 : 1;
        } else if (tag.name == "t" && !tag.closing && !tag.empty && inItem && phonetic <= 0) {
            // Rich-text runs each carry their own "t", so their texts join into one string.
            AppendDecoded(text, TextAt(xml, pos));
        }
    }
    return strings;
}

// "B12" -> 1 (0-based column); -1 without letters.
int ColumnOf(std::string_view reference) {
    // Letters are read as a bijective base-26 number: "AB7" gives 1×26+2 = 28, so column 27; at
    // most four letters count.
    int column = 0;
    size_t i = 0;
    for (; i < reference.size() && i < 4; ++i) {
        const char c = reference[i];
        if (c >= 'A' && c <= 'Z') column = column * 26 + (c - 'A' + 1);
        else if (c >= 'a' && c <= 'z') column = column * 26 + (c - 'a' + 1);
        else break;
    }
    return i == 0 ? -1 : column - 1;
}

int NumberOf(std::string_view text, int fallback) {
    int value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars needs no full match, so "12abc" gives 12; zero, negatives and text without
    // leading digits give fallback.
    return result.ec == std::errc() && value > 0 ? value : fallback;
}

// Part names as stored ("xl/workbook.xml"), without a leading "/".
std::string PartName(std::string_view name) {
    while (!name.empty() && name.front() == '/') name.remove_prefix(1);
    return std::string(name);
}

[[noreturn]] void NotAWorkbook(const std::filesystem::path& path) {
    throw Exception("Файл \"" + path.filename().string() + "\" не является книгой Excel (.xlsx)");
}

[[noreturn]] void TooLarge(const std::filesystem::path& path) {
    throw Exception("Книга \"" + path.filename().string() + "\" слишком большая");
}

struct TArchiveFree {
    void operator()(archive* a) const { archive_read_free(a); }
};

// The workbook's parts that a sheet needs: the workbook, its relationships,
// the shared strings and every worksheet.
std::map<std::string, std::string> WorkbookParts(const std::filesystem::path& path) {
    {
        // The ZIP local header signature is checked first, so any other file is refused as not a
        // workbook before libarchive sees it.
        std::ifstream in(path, std::ios::binary);
        char magic[4] = {};
        in.read(magic, 4);
        if (in.gcount() != 4 || std::string_view(magic, 4) != std::string_view("PK\x03\x04", 4))
            NotAWorkbook(path);
    }
    std::unique_ptr<archive, TArchiveFree> reader(archive_read_new());
    if (!reader) throw std::bad_alloc();
    archive* a = reader.get();
    archive_read_support_format_zip(a);
    if (archive_read_open_filename(a, path.c_str(), 65536) != ARCHIVE_OK) NotAWorkbook(path);
    std::map<std::string, std::string> parts;
    size_t total = 0;
    for (;;) {
        archive_entry* entry = nullptr;
        const int result = archive_read_next_header(a, &entry);
        if (result == ARCHIVE_EOF) break;
        // A warning still lets the entry be read; any other failure refuses the file.
        if (result != ARCHIVE_OK && result != ARCHIVE_WARN) NotAWorkbook(path);
        const char* raw = archive_entry_pathname(entry);
        const std::string name = PartName(raw ? raw : "");
        const bool wanted = name == "xl/workbook.xml" || name == "xl/_rels/workbook.xml.rels" ||
                            name == "xl/sharedStrings.xml" ||
                            (name.starts_with("xl/worksheets/") && name.ends_with(".xml") &&
                             name.find('/', 14) == std::string::npos);
        if (!wanted) continue;
        // A second entry of the same name appends to the first one's text.
        std::string& data = parts[name];
        char buffer[65536];
        for (;;) {
            const la_ssize_t n = archive_read_data(a, buffer, sizeof buffer);
            if (n == 0) break;
            if (n < 0) NotAWorkbook(path);
            // The bound counts the bytes of all wanted parts together, not of each part.
            total += static_cast<size_t>(n);
            if (total > kXlsxPartLimit) TooLarge(path);
            data.append(buffer, static_cast<size_t>(n));
        }
    }
    return parts;
}

// The part name of the workbook's first sheet.
std::string FirstSheetPart(const std::map<std::string, std::string>& parts) {
    std::string relation;
    if (auto it = parts.find("xl/workbook.xml"); it != parts.end()) {
        size_t pos = 0;
        TTag tag;
        while (NextTag(it->second, pos, tag))
            if (tag.name == "sheet" && !tag.closing) {
                // Only the first "sheet" tag is used; its relationship id is read by local name,
                // so a prefixed "r:id" is found.
                relation = Attribute(tag.attributes, "id");
                break;
            }
    }
    if (auto it = parts.find("xl/_rels/workbook.xml.rels"); it != parts.end() && !relation.empty()) {
        size_t pos = 0;
        TTag tag;
        while (NextTag(it->second, pos, tag)) {
            if (tag.name != "Relationship" || tag.closing) continue;
            if (Attribute(tag.attributes, "Id") != relation) continue;
            const std::string target = Attribute(tag.attributes, "Target");
            // Relative targets are taken from "xl/": "worksheets/sheet1.xml" becomes
            // "xl/worksheets/sheet1.xml".
            const std::string name =
                target.starts_with("/") ? PartName(target) : "xl/" + target;
            if (parts.count(name)) return name;
            // A matching relationship whose part was not read ends the search and falls back to
            // the lowest-numbered sheet.
            break;
        }
    }
    // No usable relationship: the sheet with the lowest number.
    std::string best;
    int bestNumber = 0;
    for (const auto& [name, data] : parts) {
        if (!name.starts_with("xl/worksheets/")) continue;
        const std::string_view file = std::string_view(name).substr(14);
        const size_t digits = file.find_first_of("0123456789");
        // "sheet2.xml" (2) wins over "sheet10.xml" (10) although it sorts later by name; a name
        // without digits counts as 0, and on a tie the name earlier in map order stays.
        const int number =
            digits == std::string_view::npos ? 0 : NumberOf(file.substr(digits), 0);
        if (best.empty() || number < bestNumber) {
            best = name;
            bestNumber = number;
        }
    }
    return best;
}

}  // namespace

// Scans the sheet XML once, tracking the open row and cell; each closed cell's text is resolved by
// its "t" type (shared index, inline string or raw value) and stored at its column, and rows whose
// cells are all empty are dropped.
std::vector<TXlsxRow> ScanXlsxSheet(const std::string& sheetXml, const std::string& sharedXml) {
    const std::vector<std::string> shared = SharedStrings(sharedXml);
    std::vector<TXlsxRow> rows;
    std::string_view xml = sheetXml;
    size_t pos = 0;
    TTag tag;
    TXlsxRow row;
    bool inRow = false, inCell = false;
    int column = -1;
    std::string type, value, inlineText;
    // Counts cells allocated across the whole sheet, so sparse cells far to the right cannot grow
    // memory without bound.
    size_t slots = 0;  // cells kept, blanks between them included
    const size_t slotLimit = 8u << 20;
    // Ends the current row; the numbers of kept rows may have gaps where empty rows were left out.
    auto endRow = [&] {
        const bool any = std::any_of(row.cells.begin(), row.cells.end(),
                                     [](const std::string& c) { return !c.empty(); });
        if (any) rows.push_back(std::move(row));
        row = TXlsxRow{};
        inRow = false;
    };
    while (NextTag(xml, pos, tag)) {
        if (tag.name == "row") {
            if (tag.closing || tag.empty) {
                // An empty row holds nothing to keep.
                if (inRow) endRow();
                continue;
            }
            if (inRow) endRow();
            // A row without a usable "r" takes the number after the last kept row, not after the
            // last row seen.
            row.number = NumberOf(Attribute(tag.attributes, "r"),
                                  rows.empty() ? 1 : rows.back().number + 1);
            // The first row beyond kXlsxRowLimit ends the scan; rows already kept are returned.
            if (row.number > kXlsxRowLimit) break;
            inRow = true;
            column = -1;
        } else if (tag.name == "c" && inRow) {
            if (tag.closing) {
                if (!inCell) continue;
                inCell = false;
                std::string text;
                if (type == "s") {
                    size_t index = 0;
                    const auto result =
                        std::from_chars(value.data(), value.data() + value.size(), index);
                    // An unparsable or out-of-range shared index leaves the text empty, and the
                    // cell is then dropped.
                    if (result.ec == std::errc() && index < shared.size()) text = shared[index];
                } else if (type == "inlineStr") {
                    text = inlineText;
                } else {
                    text = value;
                }
                if (column < 0 || column >= kXlsxColumnLimit || text.empty()) continue;
                if (static_cast<size_t>(column) >= row.cells.size()) {
                    slots += static_cast<size_t>(column) + 1 - row.cells.size();
                    // Passing the slot bound returns at once, without the current row.
                    if (slots > slotLimit) return rows;
                    row.cells.resize(static_cast<size_t>(column) + 1);
                }
                row.cells[static_cast<size_t>(column)] = std::move(text);
                continue;
            }
            const int at = ColumnOf(Attribute(tag.attributes, "r"));
            // A cell without a reference takes the next column: after a cell in column A, two
            // cells without "r" land in B and C.
            column = at >= 0 ? at : column + 1;
            // A self-closing cell only moves the column; it adds no text.
            if (tag.empty) continue;
            inCell = true;
            type = Attribute(tag.attributes, "t");
            value.clear();
            inlineText.clear();
        } else if (tag.name == "v" && inCell) {
            if (!tag.closing && !tag.empty) AppendDecoded(value, TextAt(xml, pos));
        } else if (tag.name == "t" && inCell && !tag.closing && !tag.empty) {
            AppendDecoded(inlineText, TextAt(xml, pos));
        } else if (tag.name == "sheetData" && tag.closing) {
            break;
        }
    }
    if (inRow) endRow();
    return rows;
}

std::vector<TXlsxRow> ReadXlsxFirstSheet(const std::filesystem::path& path) {
    const std::map<std::string, std::string> parts = WorkbookParts(path);
    const std::string sheet = FirstSheetPart(parts);
    // A workbook with no worksheet part at all is refused as not a workbook.
    if (sheet.empty()) NotAWorkbook(path);
    const auto shared = parts.find("xl/sharedStrings.xml");
    // A workbook without shared strings scans with an empty table, so its "s" cells all come out
    // empty and are dropped.
    return ScanXlsxSheet(parts.at(sheet), shared == parts.end() ? std::string() : shared->second);
}
