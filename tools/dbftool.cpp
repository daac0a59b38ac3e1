// dbftool: the table tool for suppliers, support staff and developers. It
// creates, fills, prints, searches, indexes, packs and checks DBF tables
// with their memo and compound index files, through the program's own table
// engine. "dbftool help" lists the commands, "dbftool COMMAND --help" tells
// one.
//
// Text on the command line and in the output is UTF-8; tables store it in
// code page 866 (OEM) unless --ansi says Windows-1251.
//
// Exit codes: 0 done (found, sound), 1 an error (the engine's message on
// stderr), 2 wrong usage, 3 a negative answer (seek found nothing, check
// found problems).

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/index/CdxChecker.h"
#include "engine/index/CdxFile.h"
#include "engine/index/CdxIndexList.h"
#include "engine/index/CdxTag.h"
#include "engine/data/CreateDbfDataSet.h"
#include "engine/data/DbfDataSet.h"
#include "engine/text/DbfDate.h"
#include "engine/table/DbfFieldCodec.h"
#include "engine/text/DbfNumber.h"
#include "engine/table/DbfRecordFile.h"
#include "engine/text/DbfText.h"
#include "engine/base/Exception.h"
#include "engine/expr/ExpHandler.h"
#include "engine/expr/ExpNumberFormat.h"
#include "engine/text/FileNameCase.h"
#include "engine/text/FloatFormat.h"
#include "engine/data/TableHandler.h"
#include "store/UDFRound.h"

namespace fs = std::filesystem;

namespace {

// Commands return only 0 or kExitNegative themselves; kExitError comes only from main's handlers
// for an engine or other exception.
constexpr int kExitError = 1;
// Also returned when dbftool gets no arguments at all or an unknown command.
constexpr int kExitUsage = 2;
constexpr int kExitNegative = 3;

// Wrong usage: the message and the command's help go to stderr, exit 2.
struct TUsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// --- Help texts --------------------------------------------------------------------------

const std::map<std::string, std::string>& HelpTexts() {
    // Keyed by command name, and std::map keeps the keys sorted, so the command list in Overview
    // is alphabetical. Every command in Commands() has an entry here, as does create, so main's
    // HelpTexts().at(command) after a successful lookup cannot throw.
    static const std::map<std::string, std::string> texts = {
        {"create",
         "dbftool create TABLE TYPE FIELD...\n"
         "  Creates (or replaces) a table. TYPE: fox, db3, db4 or clipper.\n"
         "  FIELD: NAME;T;LEN;DEC, e.g. \"NAME;C;100;0\" \"PRICE;N;15;2\" \"INFO;M;10;0\".\n"},
        {"append",
         "dbftool append TABLE [--ansi] [--key K] NAME=VALUE...\n"
         "  Appends one record and prints its number. Values are texts as typed\n"
         "  (numbers with \".\", dates yyyymmdd, logicals T/F).\n"},
        {"info",
         "dbftool info TABLE [--key K] [--index FILE]...\n"
         "  Header facts, fields and the tags of the index files (default: the\n"
         "  table's structural index, TABLE.cdx, when it exists).\n"},
        {"dump",
         "dbftool dump TABLE [--csv] [--ansi|--oem] [--key K] [--index FILE --tag TAG]\n"
         "             [--filter EXPR] [--deleted] [--fields A;B;C] [--recno]\n"
         "  Prints the records: one JSON object per line ({\"recno\", \"deleted\",\n"
         "  \"values\"}), or CSV with a header line (--csv; --recno adds the record\n"
         "  number and deletion mark). In tag order with --tag, only records for\n"
         "  which the filter expression is true with --filter; records marked\n"
         "  deleted only with --deleted.\n"},
        {"seek",
         "dbftool seek TABLE KEY --tag TAG [--index FILE] [--exact] [--near] [--csv]\n"
         "             [--ansi] [--key K]\n"
         "  Searches KEY in the tag (a beginning of the key matches unless --exact)\n"
         "  and prints the record found like dump. Exit 3 when nothing is found;\n"
         "  with --near the record where the key would be is printed then.\n"},
        {"index",
         "dbftool index TABLE SPEC... [--ansi] [--key K]\n"
         "  Creates (or replaces) tags from six-field index specs\n"
         "  \"file;tag;key expression;for expression;duplicates;order\":\n"
         "  a fifth field beginning with U makes the tag unique, a sixth field\n"
         "  beginning with D descending, e.g. \"price.cdx;NAME;UPPER(NAME);;;\" or\n"
         "  \"price.cdx;ORDER;ORDER;ORDER>0;duplicates;asc\". A relative file lies\n"
         "  in the table's folder.\n"},
        {"reindex",
         "dbftool reindex TABLE [--index FILE]... [--key K] [--ansi]\n"
         "  Rebuilds every tag of the index files (default: the structural index).\n"
         "  Needs the table for itself.\n"},
        {"pack",
         "dbftool pack TABLE [--index FILE]... [--key K] [--ansi]\n"
         "  Removes the records marked deleted and rebuilds the tags of the index\n"
         "  files (default: the structural index). Needs the table for itself.\n"},
        {"zap",
         "dbftool zap TABLE --yes [--index FILE]... [--key K]\n"
         "  Removes every record, empties the memo file and rebuilds the tags.\n"
         "  Needs the table for itself and --yes.\n"},
        {"check",
         "dbftool check TABLE [--index FILE]... [--key K] [--ansi]\n"
         "  Verifies the table file (size, record layout, deletion marks, numbers,\n"
         "  dates), the memo file (every memo the records point to) and every tag\n"
         "  of the index files (default: the structural index) against the\n"
         "  records. Exit 3 when problems were found.\n"},
        {"eval",
         "dbftool eval TABLE EXPR [--index FILE --tag TAG] [--filter EXPR] [--deleted]\n"
         "             [--ansi] [--key K]\n"
         "  Evaluates the expression for each record and prints \"recno<TAB>value\".\n"},
    };
    return texts;
}

// Builds the general help from the keys of HelpTexts(), so a command added there appears in the
// list without further change.
std::string Overview() {
    std::string text =
        "dbftool: DBF tables with their memo and compound index files.\n"
        "usage: dbftool COMMAND TABLE ... (dbftool COMMAND --help for one command)\n"
        "commands:";
    for (const auto& [name, help] : HelpTexts()) text += " " + name;
    return text +
           "\nText is UTF-8; tables store it in code page 866 unless --ansi.\n"
           "Exit codes: 0 done, 1 error, 2 wrong usage, 3 not found / problems found.\n";
}

// --- Options -------------------------------------------------------------------------------

struct TOptions {
    // True means the tables hold code page 866; --ansi clears it and --oem sets it again, so the
    // last of the two on the line wins.
    bool translate = true;
    // Passed to the engine as the table's encryption key; empty when --key is not given.
    std::string key;
    // Every --index adds a file. When none is given, IndexFilesOf falls back to the structural
    // index.
    std::vector<std::string> indexFiles;
    std::string tag;
    std::string filter;
    std::string fields;
    bool deleted = false;
    bool csv = false;
    bool recno = false;
    bool exact = false;
    // Set by --near: seek then prints the record where the key would be when nothing matches.
    bool nearPos = false;
    bool yes = false;
    bool help = false;
    // Positional arguments in their order: rest[0] is the table, then the command's own arguments
    // (a key, an expression, NAME=VALUE pairs or index specs).
    std::vector<std::string> rest;
};

// Options the command accepts besides the common --help.
TOptions ParseOptions(const std::vector<std::string>& args, const std::set<std::string>& allowed) {
    // Example: {"t.dbf", "--tag", "NAME", "--csv"} gives rest {"t.dbf"}, tag "NAME" and csv true.
    // A later --tag, --key, --filter or --fields replaces an earlier one.
    TOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Only arguments of three or more characters that begin with "--" are options, so "-",
        // "--" and "-x" are kept as positional arguments.
        if (arg.size() < 3 || arg.compare(0, 2, "--") != 0) {
            o.rest.push_back(arg);
            continue;
        }
        if (arg == "--help") {
            o.help = true;
            continue;
        }
        // The allowed set is per command, so an option another command accepts is still refused
        // here. --help is checked first and passes for every command.
        if (allowed.count(arg) == 0) throw TUsageError("unknown option " + arg);
        // Takes the next argument as the value and advances i past it, so a value beginning with
        // "--" (a filter, say) is not read as an option. A valued option at the end is a usage
        // error.
        const auto value = [&]() -> std::string {
            if (i + 1 >= args.size()) throw TUsageError(arg + " needs a value");
            return args[++i];
        };
        if (arg == "--ansi") {
            o.translate = false;
        } else if (arg == "--oem") {
            o.translate = true;
        } else if (arg == "--key") {
            o.key = value();
        } else if (arg == "--index") {
            o.indexFiles.push_back(value());
        } else if (arg == "--tag") {
            o.tag = value();
        } else if (arg == "--filter") {
            o.filter = value();
        } else if (arg == "--fields") {
            o.fields = value();
        } else if (arg == "--deleted") {
            o.deleted = true;
        } else if (arg == "--csv") {
            o.csv = true;
        } else if (arg == "--recno") {
            o.recno = true;
        } else if (arg == "--exact") {
            o.exact = true;
        } else if (arg == "--near") {
            o.nearPos = true;
        } else if (arg == "--yes") {
            o.yes = true;
        }
    }
    return o;
}

// The index files to use: those given, else the structural index when it exists.
std::vector<std::string> IndexFilesOf(const std::string& tablePath, const TOptions& o) {
    // Explicit --index files replace the default completely; the structural index is then not
    // added.
    if (!o.indexFiles.empty()) return o.indexFiles;
    const std::string structural = SiblingFileName(tablePath, ".cdx");
    // The error_code overload makes a path that cannot be examined count as absent instead of
    // throwing.
    std::error_code ec;
    if (fs::exists(structural, ec)) return {structural};
    // No index files: callers then open the table without any tag.
    return {};
}

// Opens a dataset on the table with the options.
void OpenDataSet(TDbfDataSet& ds, const std::string& table, const TOptions& o, bool exclusive,
                 bool readOnly, bool withIndexes) {
    // The dataset takes the folder and the file name separately, so the resolved path is split
    // here.
    const std::string path = TableFilePath(table);
    const fs::path p(path);
    ds.SetDatabaseName(p.parent_path().string());
    ds.SetTableName(p.filename().string());
    ds.SetTranslateASCII(o.translate);
    ds.SetEncryptionKey(o.key);
    ds.SetExclusive(exclusive);
    ds.SetReadOnly(readOnly);
    ds.SetUseDeleted(o.deleted);
    // Index files are made absolute against the current directory before they reach the dataset.
    // Without withIndexes no index file is set and --tag is ignored.
    if (withIndexes) {
        std::vector<std::string> files;
        for (const std::string& f : IndexFilesOf(path, o))
            files.push_back(fs::absolute(f).string());
        ds.SetIndexFiles(files);
        ds.SetIndexName(o.tag);
    }
    // The filter is switched on only when one was given; an empty filter leaves every record
    // visible.
    if (!o.filter.empty()) {
        ds.SetFilter(o.filter);
        ds.SetFiltered(true);
    }
    // Opens only after every setting above, so they all take effect for this open.
    ds.Open();
}

// --- Output --------------------------------------------------------------------------------

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

std::string CsvField(const std::string& text) {
    // Quotes a field only when it holds a comma, a quote, CR or LF, doubling inner quotes: a"b
    // becomes "a""b". Leading and trailing blanks are left unquoted.
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// Decides how Print renders a value: Text is quoted in JSON, Number and Logical are written bare,
// Null becomes null in JSON and an empty field in CSV.
enum class TKind { Text, Number, Logical, Null };

// One field's value as text, and whether it is a number or logical (JSON).
std::string FieldText(TDbfRecordView& r, const TDbfField& f, int i, bool translate, TKind& kind) {
    // Text is the default, so only the cases below that set another kind change how the value is
    // written.
    kind = TKind::Text;
    // A negative nullBit means the field cannot be null. The null test comes before the type
    // switch, so a null value prints as null whatever the field type.
    if (f.nullBit >= 0 && r.FieldIsNull(i)) {
        kind = TKind::Null;
        return "";
    }
    switch (f.type) {
        case 'C':
        case 'M':
            return StoredToUtf8(r.GetFormatted(i), translate);
        case 'N':
        case 'F':
            // A field without digits ("   .   ", "*****") is an empty value.
            if (IsDigitlessNumberText(r.GetRaw(i))) {
                kind = TKind::Null;
                return "";
            }
            [[fallthrough]];
        case 'I':
        case 'Y':
            kind = TKind::Number;
            return FormatDbfNumber(r.GetNumber(i),
                                   f.type == 'I' ? 0 : std::max(f.decimals, f.type == 'Y' ? 4 : 0));
        case 'L':
            kind = TKind::Logical;
            // CSV output turns these into T and F; JSON writes them bare.
            return r.GetLogical(i) ? "true" : "false";
        case 'D': {
            const int32_t day = r.GetDate(i);
            // Day 0 is the empty date and gives an empty value; otherwise the text is yyyymmdd.
            return day == 0 ? "" : TDbfDate::ToDtos(day);
        }
        case 'B':
            // A binary B field holds a number and is printed in its shortest form; a B field
            // without the binary flag falls through to the default text.
            if (f.binary) {
                kind = TKind::Number;
                std::string out;
                ExpAppendShortest(out, r.GetNumber(i));
                return out;
            }
            [[fallthrough]];
        default:
            // Unlike C and M, these fields are decoded with translate false whatever --ansi or
            // --oem says.
            return StoredToUtf8(r.GetFormatted(i), false);
    }
}

// Picks the columns once in the constructor, then Header once and Print per record. It keeps
// references to the file and the options, so both must outlive it.
class TRecordPrinter {
public:
    TRecordPrinter(TDbfRecordFile& file, const TOptions& o) : file_(file), o_(o) {
        if (o.fields.empty()) {
            // Hidden system fields (Visual FoxPro's null flags) are not shown.
            for (int i = 0; i < file.FieldCount(); ++i) {
                // A field is hidden only when it has the system flag and type '0'; a system field
                // of another type is still shown.
                if ((file.Field(i).flags & TDbfField::kFieldSystem) == 0 || file.Field(i).type != '0')
                    columns_.push_back(i);
            }
        } else {
            // --fields is split at ';' or ','. Empty names are skipped, so "A;;B," shows A then B.
            // The condition pos <= size lets the last segment be read, and a name listed twice is
            // shown twice.
            size_t pos = 0;
            while (pos <= o.fields.size()) {
                size_t end = o.fields.find_first_of(";,", pos);
                if (end == std::string::npos) end = o.fields.size();
                const std::string name = o.fields.substr(pos, end - pos);
                if (!name.empty()) {
                    // Names are converted to the stored code page before lookup; an unknown name
                    // is a usage error before any output.
                    const int index = file.FindField(Utf8ToStored(name, o.translate));
                    if (index < 0) throw TUsageError("no field " + name);
                    columns_.push_back(index);
                }
                pos = end + 1;
            }
        }
    }

    void Header() {
        if (!o_.csv) return;
        // With --recno the RECNO and DELETED columns come first.
        std::string line = o_.recno ? "RECNO,DELETED" : "";
        for (int i : columns_) {
            if (!line.empty()) line += ",";
            line += CsvField(StoredToUtf8(file_.Field(i).name, o_.translate));
        }
        std::cout << line << "\n";
    }

    void Print(int recNo, TDbfRecordView& r) {
        std::string line;
        if (o_.csv) {
            // The DELETED column is "*" for a deleted record and empty otherwise, e.g. "12,*" or
            // "12,".
            if (o_.recno) line = std::to_string(recNo) + (r.Deleted() ? ",*" : ",");
            // Tracks whether a comma is needed: with --recno the line already holds a field.
            bool first = !o_.recno;
            for (int i : columns_) {
                TKind kind;
                const std::string text = FieldText(r, file_.Field(i), i, o_.translate, kind);
                if (!first) line += ",";
                first = false;
                // Null and digitless values give an empty CSV field.
                line += kind == TKind::Logical ? (text == "true" ? "T" : "F") : CsvField(text);
            }
        } else {
            // One JSON object per line, with the field names as keys in column order.
            line = "{\"recno\": " + std::to_string(recNo) +
                   ", \"deleted\": " + (r.Deleted() ? "true" : "false") + ", \"values\": {";
            bool first = true;
            for (int i : columns_) {
                const TDbfField& f = file_.Field(i);
                if (!first) line += ", ";
                first = false;
                line += JsonString(StoredToUtf8(f.name, o_.translate)) + ": ";
                TKind kind;
                const std::string text = FieldText(r, f, i, o_.translate, kind);
                // Text is quoted; Number and Logical text is written as it is; Null becomes null.
                line += kind == TKind::Text ? JsonString(text) : kind == TKind::Null ? "null" : text;
            }
            line += "}}";
        }
        std::cout << line << "\n";
    }

private:
    TDbfRecordFile& file_;
    const TOptions& o_;
    // Field indexes in output order.
    std::vector<int> columns_;
};

// Every command's first positional argument is the table; a missing one is a usage error naming
// the command.
std::string TableArg(const TOptions& o, const char* command) {
    if (o.rest.empty()) throw TUsageError(std::string(command) + " needs a TABLE");
    return o.rest[0];
}

// --- Commands --------------------------------------------------------------------------------

int Create(const std::vector<std::string>& args) {
    // Create does not go through ParseOptions, so --help is looked for here first. The empty
    // message makes main print create's help with exit 0.
    for (const std::string& a : args) {
        if (a == "--help") throw TUsageError("");
    }
    // Needs the table, the type and at least one field spec.
    if (args.size() < 3) throw TUsageError("create needs TABLE TYPE FIELD...");
    TCreateDbfDataSet create;
    const std::string& type = args[1];
    if (type == "fox") {
        create.DBFType = TDbfTypes::FoxPro2;
    } else if (type == "db3") {
        create.DBFType = TDbfTypes::DBaseIII;
    } else if (type == "db4") {
        create.DBFType = TDbfTypes::DBaseIV;
    } else if (type == "clipper") {
        create.DBFType = TDbfTypes::Clipper;
    } else {
        throw TUsageError("unknown table type " + type);
    }
    // An existing table of that name is replaced without asking.
    create.AutoOverwrite = true;
    // Field specs are passed on exactly as typed, from the third argument on.
    create.CreateFields.assign(args.begin() + 2, args.end());
    create.BuildTableFile(args[0]);
    return 0;
}

int Append(const TOptions& o) {
    const std::string table = TableArg(o, "append");
    TDbfRecordFile t;
    // Opened with the --key option, so an encrypted table can be appended to.
    t.Open(table, true, true, o.key);
    // Starts from a blank record, so fields not named keep their blank values; Append then writes
    // it and returns its number.
    t.BlankRecord();
    auto& r = t.Current();
    for (size_t i = 1; i < o.rest.size(); ++i) {
        const std::string& pair = o.rest[i];
        // Splits at the first '=', so the value may contain '=': "NOTE=a=b" sets NOTE to "a=b".
        const size_t eq = pair.find('=');
        if (eq == std::string::npos) throw TUsageError("expected NAME=VALUE: " + pair);
        const int index = r.FieldIndex(Utf8ToStored(pair.substr(0, eq), o.translate));
        const std::string value = pair.substr(eq + 1);
        const char type = t.Field(index).type;
        // Only character and memo values go to the stored code page; numbers, dates and logicals
        // are passed as typed.
        if (type == 'C' || type == 'M') {
            r.PutFormatted(index, Utf8ToStored(value, o.translate));
        } else {
            r.PutFormatted(index, value);
        }
    }
    std::cout << t.Append() << "\n";
    return 0;
}

int Dump(const TOptions& o) {
    const std::string table = TableArg(o, "dump");
    TDbfDataSet ds;
    // Read-only and shared. Index files are opened only for --tag or --index, so a plain dump
    // reads the records in file order.
    OpenDataSet(ds, table, o, false, true, !o.tag.empty() || !o.indexFiles.empty());
    TDbfRecordFile& file = ds.Handler()->File();
    TRecordPrinter printer(file, o);
    printer.Header();
    ds.DisableControls();
    // Each step prints the file's current record with its number.
    for (ds.First(); !ds.Eof(); ds.Next()) printer.Print(file.RecNo(), file.Current());
    return 0;
}

int Seek(const TOptions& o) {
    const std::string table = TableArg(o, "seek");
    // Exactly TABLE and KEY are allowed; the key is one argument, so a key with blanks must be
    // quoted in the shell.
    if (o.rest.size() != 2) throw TUsageError("seek needs TABLE KEY");
    if (o.tag.empty()) throw TUsageError("seek needs --tag TAG");
    TDbfDataSet ds;
    OpenDataSet(ds, table, o, false, true, true);
    // --exact and --near are passed straight to the dataset's search.
    const bool found = ds.SeekKey(o.rest[1], o.exact, o.nearPos);
    TDbfRecordFile& file = ds.Handler()->File();
    // Without a match, --near prints the record the search stopped on unless it ran past the end;
    // the exit code is still 3.
    if (found || (o.nearPos && !ds.Eof())) {
        TRecordPrinter printer(file, o);
        printer.Header();
        printer.Print(file.RecNo(), file.Current());
    }
    return found ? 0 : kExitNegative;
}

// The six-field index spec: file;tag;key;for;duplicates;order.
struct TIndexSpec {
    // The parsed index spec; ParseIndexSpec guarantees file, tag and key are not empty.
    std::string file, tag, key, forExpression;
    bool unique = false;
    bool descending = false;
};

// Trims only blanks and tabs: "  a b\t" gives "a b", an all-blank text gives "".
std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Splits at every ';', so "f;t;k;;;" gives six parts, the last three empty. A ';' inside an
// expression therefore cannot be written.
TIndexSpec ParseIndexSpec(const std::string& text) {
    std::vector<std::string> parts;
    size_t pos = 0;
    while (true) {
        const size_t end = text.find(';', pos);
        // With no ';' left, npos as the length takes the rest of the text.
        parts.push_back(Trimmed(text.substr(pos, end == std::string::npos ? end : end - pos)));
        if (end == std::string::npos) break;
        pos = end + 1;
    }
    // Exactly six parts are needed and the first three must not be empty; the FOR expression,
    // duplicates and order may be.
    if (parts.size() != 6 || parts[0].empty() || parts[1].empty() || parts[2].empty()) {
        throw TUsageError(
            "an index spec has six fields: file;tag;key;for;duplicates;order (got \"" + text +
            "\")");
    }
    TIndexSpec spec;
    spec.file = parts[0];
    spec.tag = parts[1];
    spec.key = parts[2];
    spec.forExpression = parts[3];
    // Only the first letter counts: "Unique" or "u" make the tag unique, "duplicates" or an empty
    // field do not.
    spec.unique = !parts[4].empty() && (parts[4][0] == 'u' || parts[4][0] == 'U');
    // Likewise "desc" or "D" make the tag descending, "asc" or empty ascending.
    spec.descending = !parts[5].empty() && (parts[5][0] == 'd' || parts[5][0] == 'D');
    return spec;
}

int Index(const TOptions& o) {
    const std::string table = TableArg(o, "index");
    if (o.rest.size() < 2) throw TUsageError("index needs TABLE SPEC...");
    std::vector<TIndexSpec> specs;
    // Every spec is parsed before the table is opened, so a bad spec fails before any tag is
    // built.
    for (size_t i = 1; i < o.rest.size(); ++i) specs.push_back(ParseIndexSpec(o.rest[i]));
    TDbfDataSet ds;
    // Writable and shared, without index files; each tag is added below.
    OpenDataSet(ds, table, o, false, false, false);
    for (const TIndexSpec& spec : specs) {
        // The dataset takes duplicates allowed, the opposite of unique, and the FOR expression
        // before the key expression.
        ds.AddIndexTag(spec.file, spec.tag, spec.descending, !spec.unique, spec.forExpression,
                       spec.key);
        // Reports the normalized tag name and the last entry of the dataset's index file list.
        std::cout << "tag " << TCdxFile::NormalizeTagName(spec.tag) << " built in "
                  << ds.IndexFiles().back() << "\n";
    }
    return 0;
}

int Reindex(const TOptions& o) {
    const std::string table = TableArg(o, "reindex");
    TDbfDataSet ds;
    // Opened exclusive and writable, with the index files as IndexFilesOf chooses.
    OpenDataSet(ds, table, o, true, false, true);
    // A runtime error, so exit 1, when neither --index nor a structural index gives a file.
    if (ds.IndexFiles().empty()) throw std::runtime_error("no index file to rebuild");
    ds.Handler()->Indexes().Reindex();
    for (const std::string& f : ds.IndexFiles()) std::cout << "rebuilt " << f << "\n";
    return 0;
}

int Pack(const TOptions& o) {
    const std::string table = TableArg(o, "pack");
    TDbfDataSet ds;
    OpenDataSet(ds, table, o, true, false, true);
    // The counts before and after the pack give the number of records removed.
    const int before = ds.Handler()->File().RecordCount();
    ds.PackTable();
    const int after = ds.Handler()->File().RecordCount();
    std::cout << before - after << " records removed, " << after << " kept\n";
    return 0;
}

int Zap(const TOptions& o) {
    const std::string table = TableArg(o, "zap");
    // Checked before the table is opened, so without --yes nothing is touched.
    if (!o.yes) throw TUsageError("zap removes every record: add --yes");
    TDbfDataSet ds;
    OpenDataSet(ds, table, o, true, false, true);
    const int before = ds.Handler()->File().RecordCount();
    ds.ZapTable();
    std::cout << before << " records removed\n";
    return 0;
}

// A shared read-only open with the command's key and code page.
TTableHandler::TOptions ReadOnlyOptions(const TOptions& o) {
    // A shared, read-only open, used by info and check, which only read.
    TTableHandler::TOptions options;
    options.shared = true;
    options.readWrite = false;
    options.encryptionKey = o.key;
    options.translateASCII = o.translate;
    return options;
}

int Info(const TOptions& o) {
    const std::string table = TableArg(o, "info");
    // Opens the table through the handler directly, without a dataset, so no filter or order
    // applies.
    TTableHandler h(table, ReadOnlyOptions(o));
    TDbfRecordFile& t = h.File();
    const TDbfHeader& hd = t.Header();
    char version[8];
    std::snprintf(version, sizeof version, "0x%02X", t.Version());
    char flags[8];
    std::snprintf(flags, sizeof flags, "0x%02X", hd.flags);
    // With the error_code overload a file size that cannot be read prints the library's error
    // value instead of throwing.
    std::error_code ec;
    std::cout << "file " << t.FileName() << "\nversion " << version << "\nheader length "
              << t.HeaderLength() << "\nrecord length " << t.RecordLength() << "\nrecords "
              << t.RecordCount() << "\nencrypted " << (t.Encrypted() ? "yes" : "no") << "\n";
    // The header stores a two-digit year: below 80 counts from 2000, otherwise from 1900. Month
    // and day are padded to two digits.
    std::cout << "header count " << hd.recordCount << "\nlast update "
              << (hd.year < 80 ? 2000 : 1900) + hd.year << "-" << (hd.month < 10 ? "0" : "")
              << int(hd.month) << "-" << (hd.day < 10 ? "0" : "") << int(hd.day) << "\nflags "
              << flags << ((hd.flags & kFlagStructuralIndex) ? " structural-index" : "")
              << ((hd.flags & kFlagMemo) ? " memo" : "") << "\nuser id " << hd.userId
              << "\nfile size " << fs::file_size(t.FileName(), ec) << "\n";
    if (t.HasMemoFields()) std::cout << "memo file " << t.MemoFileName() << "\n";
    // A backlink names a database container; when long names could not be read, fields go by their
    // first ten letters.
    if (!t.Backlink().empty()) {
        std::cout << "database container " << StoredToUtf8(t.Backlink(), o.translate)
                  << (t.LongNamesRead() ? "" : " (not there: long names by their first 10 letters)")
                  << "\n";
    }
    for (const TDbfField& f : t.Fields()) {
        std::cout << f.ordinal << " " << StoredToUtf8(f.name, o.translate) << " " << f.type << " " << f.width << " "
                  << f.decimals << " @" << f.position;
        if (!f.longName.empty()) std::cout << " " << StoredToUtf8(f.longName, o.translate);
        std::cout << "\n";
    }
    // The index files are opened only after the fields are printed, so a failing index file still
    // leaves the table facts on screen before the error.
    for (const std::string& file : IndexFilesOf(t.FileName(), o)) {
        h.OpenIndexFile(ResolveFileName(fs::absolute(file)).string());
    }
    for (int i = 0; i < h.Indexes().FileCount(); ++i) {
        TCdxFile& cdx = h.Indexes().File(i);
        std::cout << "index " << cdx.FileName() << "\n";
        for (int k = 0; k < cdx.TagCount(); ++k) {
            TCdxTag& tag = cdx.Tag(k);
            // An unusable tag is listed with its reason and without key facts.
            if (!tag.Usable()) {
                std::cout << "tag " << tag.Name() << " unusable: " << tag.Unusable() << "\n";
                continue;
            }
            std::cout << "tag " << tag.Name() << " " << tag.KeyType() << " " << tag.KeyLength()
                      << (tag.Unique() ? " unique" : "") << (tag.Descending() ? " descending" : "")
                      << " keys " << tag.KeyCount() << " key " << tag.KeyExpression();
            if (tag.HasFor()) std::cout << " for " << tag.ForExpression();
            std::cout << "\n";
        }
    }
    return 0;
}

int Check(const TOptions& o) {
    const std::string table = TableArg(o, "check");
    // Problems fail the check (exit 3); notes are printed but do not change the result.
    TTableHandler h(table, ReadOnlyOptions(o));
    TDbfRecordFile& t = h.File();
    std::vector<std::string> problems;
    std::vector<std::string> notes;
    // At most 200 problems are kept; more are dropped, so the count printed at the end never
    // exceeds 200.
    const auto problem = [&](const std::string& text) {
        if (problems.size() < 200) problems.push_back(text);
    };

    // The file and its layout.
    std::error_code ec;
    // If the size cannot be read it comes back as -1, so body is negative and the file is reported
    // shorter than its header.
    const auto size = static_cast<int64_t>(fs::file_size(t.FileName(), ec));
    const int64_t body = size - t.HeaderLength();
    // Example: header 97, records of 50, file of 1150 bytes: body 1053, rest 3, a partial record.
    // A rest of 1 is tolerated.
    const int64_t rest = body >= 0 ? body % t.RecordLength() : body;
    if (body < 0) problem("table: file shorter than its header");
    if (rest > 1)
        problem("table: " + std::to_string(rest) + " bytes of a partial record at the end");
    // More records in the header than in the file is a problem; fewer is only a note.
    if (t.Header().recordCount > static_cast<uint32_t>(t.RecordCount())) {
        // Records the header counts are not in the file: data was lost.
        problem("table: the header says " + std::to_string(t.Header().recordCount) +
                " records, the file holds " + std::to_string(t.RecordCount()) +
                ": the file is cut short");
    } else if (t.Header().recordCount != static_cast<uint32_t>(t.RecordCount())) {
        notes.push_back("table: the header says " + std::to_string(t.Header().recordCount) +
                        " records, the file size " + std::to_string(t.RecordCount()));
    }
    // Starts at 1 for the deletion mark byte that precedes the fields.
    int width = 1;
    for (const TDbfField& f : t.Fields()) width += f.width;
    if (width != t.RecordLength()) {
        problem("table: fields take " + std::to_string(width) + " bytes, records " +
                std::to_string(t.RecordLength()));
    }

    // Every record.
    int deleted = 0;
    std::vector<std::string> memoErrors;
    t.ForEachRecord([&](int recNo, std::string_view record) {
        const std::string where = "record " + std::to_string(recNo);
        // The mark must be '*' or a blank; any other byte is reported by its number.
        if (record[0] == '*') {
            ++deleted;
        } else if (record[0] != ' ') {
            problem(where + ": deletion mark " +
                    std::to_string(static_cast<unsigned char>(record[0])));
        }
        TDbfRecordView view(t, const_cast<char*>(record.data()));
        for (int i = 0; i < t.FieldCount(); ++i) {
            const TDbfField& f = t.Field(i);
            const std::string field = where + " field " + StoredToUtf8(f.name, o.translate);
            // Each field is read inside its own try, so a bad field becomes a problem and the scan
            // goes on.
            try {
                switch (f.type) {
                    case 'N':
                    case 'F':
                        // Digitless numbers are notes, capped at 200 on their own; otherwise
                        // reading the number is the check.
                        if (IsDigitlessNumberText(view.GetRaw(i))) {
                            if (notes.size() < 200) {
                                notes.push_back(field + ": no digits '" +
                                                std::string(TrimBlanks(view.GetRaw(i))) +
                                                "', read as empty");
                            }
                        } else {
                            view.GetNumber(i);
                        }
                        break;
                    case 'D': {
                        const std::string_view raw = TrimBlanks(view.GetRaw(i));
                        int32_t day;
                        // A blank or all-zero date is an empty date; any other text must parse.
                        if (!raw.empty() && raw != "00000000" && !TDbfDate::FromDtos(raw, day)) {
                            problem(field + ": no date '" + std::string(raw) + "'");
                        }
                        break;
                    }
                    case 'M':
                    case 'G':
                        // Block 0 means no memo; otherwise reading the memo checks that its block
                        // is there.
                        if (view.GetMemoBlock(i) != 0) view.GetMemo(i);
                        break;
                    case 'B':
                        // A B field without the binary flag points to a memo block like M and G.
                        if (!f.binary && view.GetMemoBlock(i) != 0) view.GetMemo(i);
                        break;
                    default:
                        break;
                }
            } catch (const EDbfError& e) {
                problem(field + ": " + e.what());
            }
        }
        return true;
    });

    // Every tag of the index files, against the records.
    int tags = 0;
    // A file that fails to open becomes a problem; the remaining files are still checked.
    for (const std::string& file : IndexFilesOf(t.FileName(), o)) {
        try {
            h.OpenIndexFile(ResolveFileName(fs::absolute(file)).string());
        } catch (const EDbfError& e) {
            problem(std::string("index: ") + e.what());
        }
    }
    for (int i = 0; i < h.Indexes().FileCount(); ++i) {
        TCdxFile& cdx = h.Indexes().File(i);
        // The directory of tags is checked as a tree, without records.
        for (const std::string& p : CheckCdxTag(cdx.StructuralTag(), nullptr, 20)) {
            problem("index " + cdx.Name() + " directory: " + p);
        }
        for (int k = 0; k < cdx.TagCount(); ++k) {
            ++tags;
            // A tag we cannot compile is checked as a tree only.
            const bool usable = cdx.Tag(k).Usable();
            if (!usable) notes.push_back(cdx.Tag(k).Unusable() + "; its keys are not checked");
            for (const std::string& p :
                 CheckCdxTag(cdx.Tag(k), usable ? &h.Source() : nullptr, 20)) {
                problem("tag " + cdx.Tag(k).Name() + ": " + p);
            }
        }
    }
    // Notes first, then problems, then the summary line.
    for (const std::string& n : notes) std::cout << "note: " << n << "\n";
    for (const std::string& p : problems) std::cout << p << "\n";
    std::cout << t.RecordCount() << " records (" << deleted << " deleted), " << tags << " tags: "
              << (problems.empty() ? "sound" : std::to_string(problems.size()) + " problems")
              << "\n";
    // Only problems give exit 3; notes alone leave 0.
    return problems.empty() ? 0 : kExitNegative;
}

std::string ValueText(const TExpValue& v, bool translate) {
    std::string out;
    switch (v.type) {
        case TExpType::Text:
        case TExpType::Memo:
            return StoredToUtf8(v.text, translate);
        case TExpType::Boolean:
            // Logical values are written as .T. and .F.
            return v.boolean ? ".T." : ".F.";
        case TExpType::Date:
            // Zero or kExpNoDate is an empty date and prints nothing.
            if (v.number == 0 || v.number == kExpNoDate) return "";
            return TDbfDate::ToDtos(static_cast<int32_t>(v.number));
        case TExpType::DateTime: {
            // A day number with the time as fraction: "yyyymmdd hh:mm:ss".
            if (v.number == 0) return "";
            const double day = std::floor(v.number);
            // The fraction of the day in whole seconds: a fraction of 0.5 gives 43200, printed as
            // 12:00:00.
            const auto seconds = static_cast<int>(std::lround((v.number - day) * 86400.0));
            char time[16];
            std::snprintf(time, sizeof time, " %02d:%02d:%02d", seconds / 3600 % 24,
                          seconds / 60 % 60, seconds % 60);
            return TDbfDate::ToDtos(static_cast<int32_t>(day)) + time;
        }
        case TExpType::Number:
        case TExpType::Integer:
            // 15 significant digits, as the program shows numbers.
            return FormatFloat("", v.number);
        default:
            // Types without a text form print their type name in angle brackets.
            return std::string("<") + ExpTypeName(v.type) + ">";
    }
}

int Eval(const TOptions& o) {
    const std::string table = TableArg(o, "eval");
    // Exactly TABLE and EXPR; the expression is one argument.
    if (o.rest.size() != 2) throw TUsageError("eval needs TABLE EXPR");
    TDbfDataSet ds;
    OpenDataSet(ds, table, o, false, true, !o.tag.empty() || !o.indexFiles.empty());
    // The expression is converted to the stored code page and compiled once against the dataset's
    // link; Evaluate then reads the current record at each step.
    TExpHandler handler(&ds.ExpressionLink(), Utf8ToStored(o.rest[1], o.translate));
    TDbfRecordFile& file = ds.Handler()->File();
    ds.DisableControls();
    for (ds.First(); !ds.Eof(); ds.Next()) {
        std::cout << file.RecNo() << "\t" << ValueText(handler.Evaluate(), o.translate) << "\n";
    }
    return 0;
}

struct TCommand {
    // Options the command accepts besides --help, which ParseOptions takes for every command.
    std::set<std::string> options;
    std::function<int(const TOptions&)> run;
};

const std::map<std::string, TCommand>& Commands() {
    // create is absent: main dispatches it before this lookup, because its arguments are field
    // specs rather than options.
    static const std::map<std::string, TCommand> commands = {
        {"append", {{"--ansi", "--oem", "--key"}, Append}},
        {"info", {{"--ansi", "--oem", "--key", "--index"}, Info}},
        {"dump",
         {{"--ansi", "--oem", "--key", "--index", "--tag", "--filter", "--deleted", "--csv",
           "--fields", "--recno"},
          Dump}},
        {"seek",
         {{"--ansi", "--oem", "--key", "--index", "--tag", "--exact", "--near", "--csv", "--fields",
           "--recno", "--deleted"},
          Seek}},
        {"index", {{"--ansi", "--oem", "--key"}, Index}},
        {"reindex", {{"--ansi", "--oem", "--key", "--index"}, Reindex}},
        {"pack", {{"--ansi", "--oem", "--key", "--index"}, Pack}},
        {"zap", {{"--ansi", "--oem", "--key", "--index", "--yes"}, Zap}},
        {"check", {{"--ansi", "--oem", "--key", "--index"}, Check}},
        {"eval", {{"--ansi", "--oem", "--key", "--index", "--tag", "--filter", "--deleted"}, Eval}},
    };
    return commands;
}

}  // namespace

int main(int argc, char** argv) {
    // Unsynchronized iostreams are faster; output here goes only through std::cout and std::cerr.
    std::ios::sync_with_stdio(false);
    // The program adds ROUND to every expression (price formulas).
    RegisterUDFRound();
    // The arguments without the program name.
    const std::vector<std::string> args(argv + 1, argv + argc);
    // No arguments prints the overview to stderr with exit 2; help, --help or -h print to stdout
    // with exit 0.
    if (args.empty() || args[0] == "help" || args[0] == "--help" || args[0] == "-h") {
        // "help COMMAND" prints that command's text; an unknown name falls through to the
        // overview.
        if (args.size() >= 2 && HelpTexts().count(args[1])) {
            std::cout << HelpTexts().at(args[1]);
            return 0;
        }
        (args.empty() ? std::cerr : std::cout) << Overview();
        return args.empty() ? kExitUsage : 0;
    }
    const std::string& command = args[0];
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    try {
        // create is dispatched before the table of commands.
        if (command == "create") return Create(rest);
        const auto it = Commands().find(command);
        if (it == Commands().end()) {
            std::cerr << "dbftool: unknown command " << command << "\n" << Overview();
            return kExitUsage;
        }
        // May throw a usage error for an unknown option or a missing value, handled below.
        const TOptions o = ParseOptions(rest, it->second.options);
        if (o.help) {
            std::cout << HelpTexts().at(command);
            return 0;
        }
        return it->second.run(o);
    } catch (const TUsageError& e) {
        const auto help = HelpTexts().find(command);
        // An empty message is Create's way of asking for help: the text goes to stdout with exit
        // 0.
        if (std::string(e.what()).empty()) {
            std::cout << (help != HelpTexts().end() ? help->second : Overview());
            return 0;
        }
        std::cerr << "dbftool " << command << ": " << e.what() << "\n";
        // For a real usage error the command's help follows the message on stderr.
        if (help != HelpTexts().end()) std::cerr << help->second;
        return kExitUsage;
    } catch (const EDbfInvalidHeader& e) {
        // The engine's refusal, then what is wrong with the file.
        std::cerr << "dbftool " << command << ": " << e.what() << "\n"
                  << "dbftool " << command << ": reason: " << e.Reason() << "\n";
        // Caught before the generic handler, so the reason is printed as well as the message.
        return kExitError;
    } catch (const std::exception& e) {
        std::cerr << "dbftool " << command << ": " << e.what() << "\n";
        // Any other failure, including the runtime error from reindex, prints the message with
        // exit 1.
        return kExitError;
    }
}
