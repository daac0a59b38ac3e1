// dbftool: creates, fills and prints DBF tables through the table engine.
//
//   dbftool create TABLE TYPE FIELD...     TYPE: fox, db3, db4 or clipper;
//                                          FIELD: NAME;T;LEN;DEC
//   dbftool append TABLE [--ansi] [--key K] NAME=VALUE...
//   dbftool dump TABLE [--ansi] [--key K]  one JSON object per record
//   dbftool info TABLE                      header facts and fields
//
// Values are UTF-8; tables store text in code page 866 unless --ansi is given
// (then Windows-1251). Exit code 1 with the engine's message on failure.

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "engine/CreateDbfDataSet.h"
#include "engine/DbfDate.h"
#include "engine/DbfNumber.h"
#include "engine/DbfRecordFile.h"
#include "engine/DbfText.h"
#include "engine/Exception.h"

namespace {

struct Options {
    bool translate = true;
    std::string key;
    std::vector<std::string> rest;
};

Options ParseOptions(int argc, char** argv, int first) {
    Options o;
    for (int i = first; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--ansi") {
            o.translate = false;
        } else if (arg == "--key" && i + 1 < argc) {
            o.key = argv[++i];
        } else {
            o.rest.push_back(arg);
        }
    }
    return o;
}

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

int Create(const std::vector<std::string>& args) {
    if (args.size() < 3) throw std::runtime_error("usage: dbftool create TABLE TYPE FIELD...");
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
        throw std::runtime_error("unknown table type " + type);
    }
    create.AutoOverwrite = true;
    create.CreateFields.assign(args.begin() + 2, args.end());
    create.BuildTableFile(args[0]);
    return 0;
}

int Append(const Options& o) {
    if (o.rest.empty()) throw std::runtime_error("usage: dbftool append TABLE NAME=VALUE...");
    TDbfRecordFile t;
    t.Open(o.rest[0], true, true, o.key);
    t.BlankRecord();
    auto& r = t.Current();
    for (size_t i = 1; i < o.rest.size(); ++i) {
        const std::string& pair = o.rest[i];
        const size_t eq = pair.find('=');
        if (eq == std::string::npos) throw std::runtime_error("expected NAME=VALUE: " + pair);
        const int index = r.FieldIndex(pair.substr(0, eq));
        const std::string value = pair.substr(eq + 1);
        const char type = t.Field(index).type;
        if (type == 'C' || type == 'M') {
            r.PutFormatted(index, Utf8ToStored(value, o.translate));
        } else {
            r.PutFormatted(index, value);
        }
    }
    std::cout << t.Append() << "\n";
    return 0;
}

int Dump(const Options& o) {
    if (o.rest.empty()) throw std::runtime_error("usage: dbftool dump TABLE");
    TDbfRecordFile t;
    t.Open(o.rest[0], true, false, o.key);
    while (t.Next()) {
        auto& r = t.Current();
        std::string line = "{\"recno\": " + std::to_string(t.RecNo()) +
                           ", \"deleted\": " + (r.Deleted() ? "true" : "false") + ", \"values\": {";
        for (int i = 0; i < t.FieldCount(); ++i) {
            const TDbfField& f = t.Field(i);
            if (i > 0) line += ", ";
            line += JsonString(StoredToUtf8(f.name, false)) + ": ";
            switch (f.type) {
                case 'C':
                case 'M':
                    line += JsonString(StoredToUtf8(r.GetFormatted(i), o.translate));
                    break;
                case 'N':
                case 'F':
                case 'I':
                case 'Y':
                    line += FormatDbfNumber(
                        r.GetNumber(i),
                        f.type == 'I' ? 0 : std::max(f.decimals, f.type == 'Y' ? 4 : 0));
                    break;
                case 'L':
                    line += r.GetLogical(i) ? "true" : "false";
                    break;
                case 'D': {
                    const int32_t day = r.GetDate(i);
                    line += JsonString(day == 0 ? "" : TDbfDate::ToDtos(day));
                    break;
                }
                case 'B':
                    if (f.binary) {
                        char buf[32];
                        const auto res = std::to_chars(buf, buf + sizeof buf, r.GetNumber(i));
                        line.append(buf, res.ptr);
                        break;
                    }
                    [[fallthrough]];
                default:
                    line += JsonString(StoredToUtf8(r.GetFormatted(i), false));
            }
        }
        std::cout << line << "}}\n";
    }
    return 0;
}

int Info(const Options& o) {
    if (o.rest.empty()) throw std::runtime_error("usage: dbftool info TABLE");
    TDbfRecordFile t;
    t.Open(o.rest[0], true, false, o.key);
    char version[8];
    std::snprintf(version, sizeof version, "0x%02X", t.Version());
    std::cout << "file " << t.FileName() << "\nversion " << version << "\nheader length "
              << t.HeaderLength() << "\nrecord length " << t.RecordLength() << "\nrecords "
              << t.RecordCount() << "\nencrypted " << (t.Encrypted() ? "yes" : "no") << "\n";
    for (const TDbfField& f : t.Fields()) {
        std::cout << f.ordinal << " " << f.name << " " << f.type << " " << f.width << " "
                  << f.decimals << " @" << f.position << "\n";
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: dbftool create|append|dump|info TABLE ...\n";
        return 2;
    }
    const std::string command = argv[1];
    try {
        if (command == "create") return Create(std::vector<std::string>(argv + 2, argv + argc));
        const Options o = ParseOptions(argc, argv, 2);
        if (command == "append") return Append(o);
        if (command == "dump") return Dump(o);
        if (command == "info") return Info(o);
        std::cerr << "unknown command " << command << "\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
}
