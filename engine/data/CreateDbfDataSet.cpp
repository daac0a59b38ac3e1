/*
 * Turns "NAME;T;LEN;DEC" lines into checked TDbfFieldDef records and writes a new table file from
 * them. ParseLine splits and checks one line, ParseCreateFields runs it over the whole list and
 * rejects repeated names, and BuildTableFile settles the overwrite question, parses, picks a
 * builder by DBFType and feeds it every definition before Build. Every parsing failure leaves
 * through Invalid as EDbfError.
 */
#include "engine/data/CreateDbfDataSet.h"

#include <charconv>
#include <filesystem>
#include <memory>
#include <set>

#include "engine/text/AnsiText.h"
#include "engine/text/CodePages.h"
#include "engine/base/Exception.h"
#include "engine/text/FileNameCase.h"

namespace {

[[noreturn]] void Invalid() {
    throw EDbfError("Field list is invalid");
}

// Optional sign and digits, nothing else.
bool ParseInteger(std::string_view text, int& value) {
    if (text.empty()) return false;
    size_t start = text[0] == '+' ? 1 : 0;
    const auto res = std::from_chars(text.data() + start, text.data() + text.size(), value);
    return res.ec == std::errc() && res.ptr == text.data() + text.size();
}

TDbfFieldDef ParseLine(std::string_view line) {
    while (!line.empty() && (line.back() == ' ' || line.back() == ';')) line.remove_suffix(1);
    const size_t nameEnd = line.find(';');
    if (nameEnd == std::string_view::npos || nameEnd == 0) Invalid();
    TDbfFieldDef def;
    def.name = Utf8ToCp1251(line.substr(0, nameEnd));
    // Type: exactly one character followed by ";".
    if (nameEnd + 2 >= line.size() || line[nameEnd + 2] != ';') Invalid();
    def.type = line[nameEnd + 1];
    const size_t widthStart = nameEnd + 3;
    const size_t widthEnd = line.find(';', widthStart);
    if (widthEnd == std::string_view::npos) Invalid();
    if (!ParseInteger(line.substr(widthStart, widthEnd - widthStart), def.width)) Invalid();
    // The decimals are read from at most three characters after the width's ';', so characters
    // beyond the third are not looked at.
    if (!ParseInteger(line.substr(widthEnd + 1, 3), def.decimals)) Invalid();
    // Widths a descriptor cannot hold would make a table nobody can read.
    const char type = static_cast<char>(AnsiUpperChar(static_cast<unsigned char>(def.type)));
    const bool fixedWidth = type == 'D' || type == 'L' || type == 'M' || type == 'B' || type == 'G';
    const int maxWidth = type == 'C' ? 65535 : 255;
    if (!fixedWidth && (def.width < 1 || def.width > maxWidth)) Invalid();
    if (def.decimals < 0 || def.decimals > 255) Invalid();
    return def;
}

}  // namespace

std::vector<TDbfFieldDef> ParseCreateFields(const std::vector<std::string>& lines) {
    // An empty list is refused rather than producing a table without fields.
    if (lines.empty()) Invalid();
    std::vector<TDbfFieldDef> defs;
    std::set<std::string> names;
    for (const std::string& line : lines) {
        TDbfFieldDef def = ParseLine(line);
        // Names are stored cut to ten characters: compare them that way.
        const std::string key = AnsiUpper(def.name).substr(0, TDbfField::kMaxNameLength);
        if (!names.insert(key).second) Invalid();
        defs.push_back(std::move(def));
    }
    return defs;
}

bool TCreateDbfDataSet::BuildTableFile(const std::string& fileName) const {
    const std::string path = TableFilePath(fileName);
    std::error_code ec;
    // The error_code overload reports false when existence cannot be checked, so that case is
    // treated as no file and goes straight to building.
    if (!AutoOverwrite && std::filesystem::exists(path, ec)) {
        if (!ConfirmOverwrite || !ConfirmOverwrite("Table exists.  Do you want to overwrite?")) {
            return false;
        }
    }
    // Parsing comes after the overwrite answer but before any builder work, so a bad list raises
    // without touching the existing file.
    const std::vector<TDbfFieldDef> defs = ParseCreateFields(CreateFields);
    std::unique_ptr<TDbfBuilder> builder;
    switch (DBFType) {
        // Clipper and dBASE III tables are both written by TDbf3Builder.
        case TDbfTypes::Clipper:
        case TDbfTypes::DBaseIII:
            builder = std::make_unique<TDbf3Builder>();
            break;
        case TDbfTypes::DBaseIV:
            builder = std::make_unique<TDbf4Builder>();
            break;
        case TDbfTypes::FoxPro2:
            builder = std::make_unique<TFoxBuilder>();
            break;
    }
    for (const TDbfFieldDef& def : defs) builder->AddField(def);
    builder->Build(path);
    return true;
}
