// cdxcheck FILE.CDX [TABLE.DBF]: lists the tags of a compound index file and
// checks the structure of each (the checks against the table's records come
// with the table tool and the expression language). Numeric and date keys
// are told apart from character keys by the table's field types: a key
// expression that is just a numeric or date field makes a numeric or date
// key; without the table every key is read as a character key. Exit status 0
// when every tag is sound, 1 when problems were found, 2 when the file
// cannot be opened.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>

#include "engine/index/CdxChecker.h"
#include "engine/index/CdxFile.h"
#include "engine/index/CdxTag.h"
#include "engine/base/Exception.h"
#include "engine/index/IndexKeyExpression.h"

namespace {

// Field name -> type letter, from a DBF header.
std::map<std::string, char> FieldTypes(const char* path) {
    std::ifstream in(path, std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::map<std::string, char> types;
    if (data.size() < 32) return types;
    const size_t headerLength =
        static_cast<unsigned char>(data[8]) | (static_cast<unsigned char>(data[9]) << 8);
    for (size_t at = 32; at + 32 <= std::min(headerLength, data.size()) && data[at] != 0x0D;
         at += 32) {
        types[std::string(data.c_str() + at, strnlen(data.c_str() + at, 11))] = data[at + 11];
    }
    return types;
}

// Knows only the key type; the structure checks evaluate nothing.
class TTypeOnly : public TIndexKeyExpression {
public:
    explicit TTypeOnly(char type) : type_(type) {}
    char KeyType() const override { return type_; }
    int KeyLength() const override { return 0; }
    bool HasFor() const override { return false; }
    bool ForResult(std::string_view, int) override { throw std::logic_error("not evaluated"); }
    void Key(std::string_view, int, TKeyVariant&) override {
        throw std::logic_error("not evaluated");
    }

private:
    char type_;
};

class TTypeGuesser : public TIndexKeyCompiler {
public:
    explicit TTypeGuesser(std::map<std::string, char> types) : types_(std::move(types)) {}
    std::unique_ptr<TIndexKeyExpression> Compile(const std::string& keyExpression,
                                                 const std::string&) override {
        std::string name;
        for (char c : keyExpression) {
            if (c != ' ') name += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        }
        const auto it = types_.find(name);
        char type = 'C';
        if (it != types_.end()) {
            if (std::string_view("NFBIY").find(it->second) != std::string_view::npos) type = 'N';
            if (it->second == 'D' || it->second == 'T') type = 'D';
        }
        return std::make_unique<TTypeOnly>(type);
    }

private:
    std::map<std::string, char> types_;
};

bool Report(TCdxTag& tag) {
    const auto problems = CheckCdxTag(tag, nullptr, 20);
    std::printf("%-10s %c %c%c%c len %3d  keys %8zu  root %8u  %s%s%s\n", tag.Name().c_str(),
                tag.KeyType(), tag.Unique() ? 'U' : '-', tag.Descending() ? 'D' : '-',
                tag.HasFor() ? 'F' : '-', tag.KeyLength(), problems.empty() ? tag.KeyCount() : 0,
                tag.Root(), tag.KeyExpression().c_str(), tag.HasFor() ? " FOR " : "",
                tag.ForExpression().c_str());
    for (const auto& problem : problems) std::printf("    %s\n", problem.c_str());
    return problems.empty();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s FILE.CDX [TABLE.DBF]\n", argv[0]);
        return 2;
    }
    try {
        TTypeGuesser guesser(argc == 3 ? FieldTypes(argv[2]) : std::map<std::string, char>{});
        TCdxFile file(argv[1]);
        file.Open(true, false, &guesser);
        bool sound = Report(file.StructuralTag());
        for (int i = 0; i < file.TagCount(); ++i) sound = Report(file.Tag(i)) && sound;
        return sound ? 0 : 1;
    } catch (const EDbfError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
}
