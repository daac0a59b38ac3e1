// Opens arbitrary bytes as a table with a compound index beside it, the way
// tables written by other programs arrive: every field of every record is
// read through the expression language (binary types, null flags, numbers
// without digits), every tag is compiled (or set aside), walked, checked
// against the records and searched with texts of each key type. Engine
// errors are expected; crashes, hangs and unbounded allocations are not.
//
// Input: two bytes little-endian giving the table's length, the table bytes,
// then the index file's bytes.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/FuzzFiles.h"
#include "engine/base/Exception.h"
#include "engine/data/TableHandler.h"
#include "engine/expr/ExpHandler.h"
#include "engine/expr/ExpUserLink.h"
#include "engine/index/CdxChecker.h"
#include "engine/index/CdxFile.h"
#include "engine/index/CdxIndexList.h"
#include "engine/index/CdxKey.h"
#include "engine/index/CdxTag.h"
#include "engine/table/DbfRecordFile.h"

using fuzz::Try;
using fuzz::Write;

namespace {

const std::string& WorkDir() { return fuzz::WorkDir("wild_fuzz"); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const size_t tableSize = std::min<size_t>(data[0] | (data[1] << 8), size - 2);
    const std::string table = WorkDir() + "/W.DBF";
    const std::string index = WorkDir() + "/W.CDX";
    Write(table, data + 2, tableSize);
    Write(index, data + 2 + tableSize, size - 2 - tableSize);

    TTableHandler::TOptions options;
    options.shared = true;
    options.readWrite = false;
    std::unique_ptr<TTableHandler> handler;
    try {
        handler = std::make_unique<TTableHandler>(table, options);
    } catch (const EDbfError&) {
        return 0;
    }
    TDbfRecordFile& t = handler->File();

    // Every field through the expression language, as filters see it.
    TExpUserLink& link = handler->Link();
    std::vector<std::unique_ptr<TExpHandler>> fields;
    for (int i = 0; i < t.FieldCount() && i < 64; ++i) {
        Try([&] {
            fields.push_back(std::make_unique<TExpHandler>(&link, "EMPTY(" + t.Field(i).name + ")"));
        });
        Try([&] { fields.push_back(std::make_unique<TExpHandler>(&link, t.Field(i).name)); });
    }
    int records = 0;
    while (records < 500) {
        bool more = false;
        Try([&] { more = t.Next(); });
        if (!more) break;
        ++records;
        for (auto& f : fields) {
            Try([&] {
                f->Evaluate(t.Current());
                TKeyVariant key;
                f->EvaluateKey(t.Current(), key);
            });
        }
        for (int i = 0; i < t.FieldCount(); ++i) {
            Try([&] { t.Current().GetFormatted(i); });
            t.Current().FieldIsNull(i);
            if (t.Field(i).binary && t.Field(i).type == 'T') t.Current().FieldDateTime(i);
        }
    }

    // The index: tags compiled or set aside, walked, checked, searched.
    Try([&] { handler->OpenIndexFile(index); });
    for (int f = 0; f < handler->Indexes().FileCount(); ++f) {
        TCdxFile& cdx = handler->Indexes().File(f);
        for (int k = 0; k < cdx.TagCount(); ++k) {
            TCdxTag& tag = cdx.Tag(k);
            Try([&] {
                CheckCdxTag(tag, tag.Usable() ? &handler->Source() : nullptr, 20);
            });
            if (!tag.Usable()) continue;
            for (const char* text : {"3", "-5", "20000101 01:02:03", "A", ""}) {
                Try([&] { tag.SeekKey(tag.SearchKey(text), false, true); });
            }
        }
    }
    for (const char* text : {"20000101T06:00", "01.01.2000 12:00:61", "1e300", "-2147483649"}) {
        CdxSearchKey(text, 'T', 8);
        CdxSearchKey(text, 'I', 4);
    }
    return 0;
}
