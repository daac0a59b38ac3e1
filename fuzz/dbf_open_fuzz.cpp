// Opens arbitrary bytes as a table with a memo file and reads every record,
// every field in every form and every memo; some inputs also write (memos,
// updates, pack). Engine errors are expected; crashes, hangs and unbounded
// allocations are not.
//
// Input: one flag byte (bit 0: open with a key, bit 1: also write), two bytes
// little-endian giving the table's length, the table bytes, then the memo
// file's bytes (written both as ".FPT" and ".DBT").

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/FuzzFiles.h"
#include "engine/table/DbfRecordFile.h"
#include "engine/base/Exception.h"

using fuzz::Try;
using fuzz::Write;

namespace {

const std::string& WorkDir() { return fuzz::WorkDir("dbf_fuzz"); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const uint8_t flags = data[0];
    const size_t tableSize = std::min<size_t>(data[1] | (data[2] << 8), size - 3);
    const std::string table = WorkDir() + "/F.DBF";
    Write(table, data + 3, tableSize);
    Write(WorkDir() + "/F.FPT", data + 3 + tableSize, size - 3 - tableSize);
    Write(WorkDir() + "/F.DBT", data + 3 + tableSize, size - 3 - tableSize);

    const bool writes = (flags & 2) != 0;
    TDbfRecordFile t;
    try {
        t.Open(table, !writes, writes, (flags & 1) ? "k" : "");
    } catch (const EDbfError&) {
        return 0;
    }
    int records = 0;
    while (records < 2000) {
        bool more = false;
        Try([&] { more = t.Next(); });
        if (!more) break;
        ++records;
        auto& r = t.Current();
        for (int i = 0; i < t.FieldCount(); ++i) {
            r.GetRaw(i);
            Try([&] { r.GetNumber(i); });
            Try([&] { r.GetDate(i); });
            Try([&] { r.GetLogical(i); });
            Try([&] { r.GetFormatted(i); });
            Try([&] { r.GetMemo(i); });
            if (writes) {
                Try([&] { r.PutMemo(i, std::string(static_cast<size_t>(i) * 37 % 300, 'x')); });
                Try([&] { r.PutFormatted(i, "12"); });
            }
        }
        if (writes) Try([&] { t.Update(t.RecNo()); });
    }
    t.ForEachRecord([](int, std::string_view) { return true; });
    if (writes) {
        Try([&] {
            t.BlankRecord();
            t.Append();
        });
        Try([&] {
            t.Go(1);
            t.MarkDeleted();
        });
        Try([&] { t.Pack(); });
        Try([&] { t.SetPassword((flags & 1) ? "" : "key"); });
    }
    Try([&] { t.Close(); });
    return 0;
}
