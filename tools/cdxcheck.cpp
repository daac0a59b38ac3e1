// cdxcheck FILE.CDX [TABLE.DBF]: lists the tags of a compound index file and
// checks each one. Without the table only the structure is checked and every
// key is read as a character key. With it, each tag's key and FOR
// expressions are compiled against the table exactly as the tag writer
// compiles them (key type and length, FoxPro's integer keys, the null flag
// byte of nullable fields, long field names of a database container), and
// every record's key is checked too. Exit status 0 when every tag is sound,
// 1 when problems were found, 2 when a file cannot be opened.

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
#include "engine/index/DbfIndexSource.h"
#include "engine/expr/ExpUserLink.h"
#include "engine/table/DbfRecordFile.h"

namespace {

bool Report(TCdxTag& tag, TIndexRecordSource* source) {
    const auto problems = CheckCdxTag(tag, tag.Usable() ? source : nullptr, 20);
    std::printf("%-10s %c %c%c%c len %3d  keys %8zu  root %8u  %s%s%s\n", tag.Name().c_str(),
                tag.KeyType(), tag.Unique() ? 'U' : '-', tag.Descending() ? 'D' : '-',
                tag.HasFor() ? 'F' : '-', tag.KeyLength(), problems.empty() ? tag.KeyCount() : 0,
                tag.Root(), tag.KeyExpression().c_str(), tag.HasFor() ? " FOR " : "",
                tag.ForExpression().c_str());
    if (!tag.Usable()) std::printf("    %s; its keys are not checked\n", tag.Unusable().c_str());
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
        // The table's fields, as the dataset registers them for its tags.
        std::unique_ptr<TDbfRecordFile> table;
        std::unique_ptr<TExpUserLink> link;
        std::unique_ptr<TDbfIndexKeyCompiler> compiler;
        std::unique_ptr<TDbfIndexRecordSource> source;
        if (argc == 3) {
            table = std::make_unique<TDbfRecordFile>();
            table->Open(argv[2], true, false);
            link = std::make_unique<TExpUserLink>(&table->Current());
            compiler = std::make_unique<TDbfIndexKeyCompiler>(*table, *link);
            source = std::make_unique<TDbfIndexRecordSource>(*table);
        }
        TCdxFile file(argv[1]);
        file.Open(true, false, compiler.get());
        bool sound = Report(file.StructuralTag(), nullptr);
        for (int i = 0; i < file.TagCount(); ++i) sound = Report(file.Tag(i), source.get()) && sound;
        return sound ? 0 : 1;
    } catch (const EDbfError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
}
