/*
 * Checks the record-file engine against the raw bytes on disk. Each test builds or patches a table
 * in its own temporary folder, opens it with TDbfRecordFile and compares what navigation, field
 * access and writes return with what ReadFileBytes then finds in the file. MakeOrderTable yields
 * the shared five-field FoxPro 2 layout, with 42-byte records and a 193-byte header, and the byte
 * offsets below rely on it. AppendRows fills that layout through the BlankRecord, Current and
 * Append sequence. Tests that inspect the file close the table first, by Close or by leaving a
 * scope.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "tests/engine/table/DbfTestSupport.h"
#include "engine/data/CreateDbfDataSet.h"
#include "engine/text/DbfDate.h"
#include "engine/table/DbfFieldCodec.h"
#include "engine/table/DbfRecordFile.h"
#include "engine/table/RecordObserver.h"

namespace {

// Each entry reads as name;type;length;decimals. The fields take 11+5+6+15+4 = 41 bytes, and the
// one-byte deletion flag makes a 42-byte record. The header is 32 + 5·32 + 1 = 193 bytes.
const std::vector<std::string> kOrderFields = {"ID;C;11;0", "POSITION;N;5;0", "ORDER;N;6;0",
                                               "PRICE;N;15;2", "TYPE;N;4;0"};

class DbfRecordFileTest : public DbfTempDirTest {
protected:
    // Returns the full path in the test's temporary folder. A failed build is recorded by
    // EXPECT_TRUE, but the path is still returned.
    std::string MakeOrderTable(const std::string& name = "ORDER.DBF") {
        TCreateDbfDataSet create;
        create.CreateFields = kOrderFields;
        create.DBFType = TDbfTypes::FoxPro2;
        create.AutoOverwrite = true;
        EXPECT_TRUE(create.BuildTableFile(Path(name)));
        return Path(name);
    }
    // Appends rows of (ID, ORDER).
    void AppendRows(TDbfRecordFile& t, int rows) {
        // Row i gets ID "IDi" and ORDER i, so ORDER runs 1..rows and sums to rows·(rows+1)/2,
        // which the scan test relies on.
        for (int i = 1; i <= rows; ++i) {
            t.BlankRecord();
            t.Current().PutRaw(0, "ID" + std::to_string(i));
            t.Current().PutNumber(2, i);
            t.Append();
        }
    }
};

// Reads four bytes starting at `at` as a little-endian unsigned value. The loop starts at the
// highest byte so that each shift moves the bytes already read upward; e.g. C1 00 00 00 gives 193.
// Callers mask with 0xFFFF for two-byte fields, and at+3 must lie inside bytes.
uint32_t Le32(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
    return v;
}

TEST_F(DbfRecordFileTest, OrderTableLayoutBlankRecordAndFirstAppend) {
    const std::string path = MakeOrderTable();
    std::string bytes = ReadFileBytes(path);
    // 194 is the 193-byte header plus the 0x1A end mark. Offset 8 holds the header length and
    // offset 10 the record length, each two bytes wide.
    ASSERT_EQ(bytes.size(), 194u);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x03);
    EXPECT_EQ(Le32(bytes, 8) & 0xFFFF, 193u);
    EXPECT_EQ(Le32(bytes, 10) & 0xFFFF, 42u);
    EXPECT_EQ(bytes[192], 0x0D);
    EXPECT_EQ(bytes[193], 0x1A);

    TDbfRecordFile t;
    t.Open(path, true, true);
    EXPECT_EQ(t.RecordCount(), 0);
    EXPECT_EQ(t.FieldCount(), 5);
    // Positions count the deletion flag: 1 + 11 + 5 + 6 + 15 = 38.
    EXPECT_EQ(t.Field(4).position, 38);
    t.BlankRecord();
    const std::string blank(t.Record(), 42);
    // A blank record is a space deletion flag and spaces for ID, followed by numeric fields
    // right-aligned with their decimals; PRICE's 15 characters end in 0.00.
    EXPECT_EQ(blank, std::string(12, ' ') + "    0" + "     0" + "           0.00" + "   0");
    EXPECT_EQ(t.Append(), 1);
    t.Close();

    bytes = ReadFileBytes(path);
    // One 42-byte record now sits between the header and the end mark: 193 + 42 + 1 = 236. Offset
    // 4 holds the record count, and offsets 1 to 3 hold year mod 100, month and day.
    ASSERT_EQ(bytes.size(), 236u);
    EXPECT_EQ(bytes.back(), 0x1A);
    EXPECT_EQ(Le32(bytes, 4), 1u);
    int y, m, d;
    TDbfDate::Decode(TDbfDate::Today(), y, m, d);
    EXPECT_EQ(bytes[1], y % 100);
    EXPECT_EQ(bytes[2], m);
    EXPECT_EQ(bytes[3], d);
    EXPECT_EQ(bytes[15], 0);
    // Offset 16 holds a millisecond stamp. The bound 24·64·64·1024 is 100,663,296.
    EXPECT_LT(Le32(bytes, 16), 24u * 64 * 64 * 1024);
}

TEST_F(DbfRecordFileTest, CountComesFromTheFileSize) {
    const std::string path = MakeOrderTable();
    {
        TDbfRecordFile t;
        t.Open(path, false, true);
        AppendRows(t, 12);
    }
    std::string bytes = ReadFileBytes(path);
    // Byte 4 is the low byte of the record count. Dropping the 0x1A mark and adding 20 stray bytes
    // leaves 12·42 + 20 = 524 bytes after the header, and 524 / 42 rounds down to 12 whole
    // records, which wins over the header's 10.
    bytes[4] = 10;  // header says 10
    bytes.pop_back();
    bytes += std::string(20, 'x');  // a partial record after the twelfth
    WriteFileBytes(path, bytes);
    TDbfRecordFile t;
    t.Open(path, true, false);
    EXPECT_EQ(t.RecordCount(), 12);
    ASSERT_TRUE(t.Last());
    EXPECT_EQ(t.RecNo(), 12);
    EXPECT_EQ(t.Current().GetFormatted(0), "ID12");
}

TEST_F(DbfRecordFileTest, OpenRefusesBadHeaders) {
    const std::string path = MakeOrderTable();
    const std::string good = ReadFileBytes(path);
    struct Case {
        const char* what;
        std::string bytes;
        std::string message;
    };
    // Copies the valid file and changes one byte, so each case departs from a good table in one
    // place.
    auto patched = [&](size_t at, char value) {
        std::string b = good;
        b[at] = value;
        return b;
    };
    // Zeroing a two-byte field needs both bytes patched. Setting byte 9 to 0x40 makes the header
    // length 0x40C1 = 16577, past the 194-byte file, so that case fails on reading rather than on
    // validation. Record length 20 is narrower than the 42 the fields need. Header length 33
    // leaves no room for a descriptor after the 32-byte prefix.
    const Case cases[] = {
        {"version 0x02", patched(0, 0x02), "Table Header for " + path + " is invalid"},
        {"record length 0",
         [&] {
             auto b = patched(10, 0);
             b[11] = 0;
             return b;
         }(),
         "Table Header for " + path + " is invalid"},
        {"fields wider than the record", patched(10, 20),
         "Table Header for " + path + " is invalid"},
        {"header length beyond the file", patched(9, 0x40), "Error on Read of file " + path},
        {"header length without descriptors",
         [&] {
             auto b = patched(8, 33);
             b[9] = 0;
             return b;
         }(),
         "Table Header for " + path + " is invalid"},
        {"short header", good.substr(0, 20), "Error on Read of file " + path},
    };
    for (const auto& c : cases) {
        WriteFileBytes(path, c.bytes);
        TDbfRecordFile t;
        EXPECT_EQ(DbfMessageOf([&] { t.Open(path, true, false); }), c.message) << c.what;
        // A refused open leaves the table inactive.
        EXPECT_FALSE(t.Active());
    }
    // Each of these version bytes is accepted when the rest of the header is unchanged.
    for (unsigned char version : {0x03, 0x04, 0x83, 0x8B, 0xF5}) {
        WriteFileBytes(path, patched(0, static_cast<char>(version)));
        TDbfRecordFile t;
        EXPECT_NO_THROW(t.Open(path, true, false)) << int(version);
    }
    // The message names NONE.DBF, so Open adds the .DBF extension to a bare name.
    TDbfRecordFile t;
    EXPECT_EQ(DbfMessageOf([&] { t.Open(Path("NONE"), true, false); }),
              "File " + Path("NONE.DBF") + " could not be found");
}

TEST_F(DbfRecordFileTest, NavigationAndRecordNumbers) {
    const std::string path = MakeOrderTable();
    TDbfRecordFile t;
    t.Open(path, true, true);
    // On an empty table First fails, and Eof and Bof both hold.
    EXPECT_FALSE(t.First());
    EXPECT_TRUE(t.Eof());
    EXPECT_TRUE(t.Bof());
    AppendRows(t, 3);
    ASSERT_TRUE(t.First());
    EXPECT_EQ(t.Current().GetNumber(2), 1);
    EXPECT_TRUE(t.Next());
    EXPECT_TRUE(t.Next());
    EXPECT_EQ(t.RecNo(), 3);
    EXPECT_FALSE(t.Next());
    EXPECT_TRUE(t.Eof());
    EXPECT_EQ(t.Current().GetNumber(2), 3);  // the buffer keeps the last record
    // From Eof, Prior returns to the last record, 3, not to 2.
    EXPECT_TRUE(t.Prior());
    EXPECT_EQ(t.RecNo(), 3);
    ASSERT_TRUE(t.Go(1));
    EXPECT_FALSE(t.Prior());
    EXPECT_TRUE(t.Bof());
    // Go to count+1 (here 4) is allowed and lands on Eof, while 5 and 0 throw with the record
    // number and the table path.
    EXPECT_FALSE(t.Go(4));
    EXPECT_TRUE(t.Eof());
    EXPECT_EQ(DbfMessageOf([&] { t.Go(5); }), "Record number 5 is not in table " + path);
    EXPECT_EQ(DbfMessageOf([&] { t.Go(0); }), "Record number 0 is not in table " + path);
    // The message names the table by its file name without extension.
    EXPECT_EQ(DbfMessageOf([&] { t.Current().FieldIndex("nope"); }),
              "There is no field name ORDER->nope");
    // Field lookup ignores case and trailing spaces.
    EXPECT_EQ(t.FindField("price "), 3);
    EXPECT_EQ(t.FindField("Price"), 3);
}

// Logs each notification as text. Appends show bytes 1 to 4 of the record, skipping the deletion
// flag. Updates show bytes 0 to 4 of the old and new images, so a flag change appears as ' ' or
// '*'.
struct RecordingObserver : TRecordObserver {
    std::vector<std::string> events;
    void RecordAppended(int recNo, std::string_view record) override {
        events.push_back("append " + std::to_string(recNo) + " " +
                         std::string(record.substr(1, 4)));
    }
    void RecordUpdated(int recNo, std::string_view oldRecord, std::string_view newRecord) override {
        events.push_back("update " + std::to_string(recNo) + " " +
                         std::string(oldRecord.substr(0, 5)) + "->" +
                         std::string(newRecord.substr(0, 5)));
    }
};

TEST_F(DbfRecordFileTest, UpdatesDeletesAndObservers) {
    const std::string path = MakeOrderTable();
    TDbfRecordFile t;
    t.Open(path, false, true);
    RecordingObserver observer;
    t.AddObserver(&observer);
    AppendRows(t, 2);
    ASSERT_TRUE(t.Go(1));
    t.Current().PutRaw(0, "NEW1");
    // PutRaw changes only the buffer. Modified and FieldChanged report the edit until Update
    // writes the record and clears Modified.
    EXPECT_TRUE(t.Modified());
    EXPECT_TRUE(t.FieldChanged(0));
    EXPECT_FALSE(t.FieldChanged(1));
    t.Update(1);
    EXPECT_FALSE(t.Modified());
    // As the expected events show, MarkDeleted and Recall each notify an update of record 1 at
    // once, flipping byte 0 between '*' and ' '.
    t.MarkDeleted();
    EXPECT_TRUE(t.Deleted());
    t.Recall();
    // Updating 7, past the count of 2, appends the buffer as record 3.
    t.Update(7);  // beyond the count: appended
    EXPECT_EQ(t.RecordCount(), 3);
    EXPECT_EQ(observer.events,
              (std::vector<std::string>{"append 1 ID1 ", "append 2 ID2 ", "update 1  ID1 -> NEW1",
                                        "update 1  NEW1->*NEW1", "update 1 *NEW1-> NEW1",
                                        "append 3 NEW1"}));
    t.Close();
    const std::string bytes = ReadFileBytes(path);
    // 193 + 3·42 + 1 = 320 bytes. Record 1 starts at offset 193 with a space flag, since Recall
    // undid the deletion.
    EXPECT_EQ(bytes.size(), 193u + 3 * 42 + 1);
    EXPECT_EQ(bytes.substr(193, 5), " NEW1");
}

TEST_F(DbfRecordFileTest, HeaderKeepsFlagsAndWritesUserId) {
    const std::string path = MakeOrderTable();
    std::string bytes = ReadFileBytes(path);
    bytes[28] = 0x01 | 0x40;  // structural index flag and an unknown bit
    bytes[29] = 0x65;         // code page mark
    bytes[12] = 0x11;         // reserved byte
    WriteFileBytes(path, bytes);
    TDbfRecordFile t;
    t.Open(path, true, true);
    t.userId = -2;
    AppendRows(t, 1);
    t.Close();
    bytes = ReadFileBytes(path);
    // After a write, bit 0x01 of byte 28 survives while the 0x40 bit is cleared; bytes 29 and 12
    // keep their values.
    EXPECT_EQ(bytes[28], 0x01);
    EXPECT_EQ(bytes[29], 0x65);
    EXPECT_EQ(bytes[12], 0x11);
    // userId -2 is stored at offset 20 as a 32-bit two's-complement value, 0xFFFFFFFE.
    EXPECT_EQ(Le32(bytes, 20), 0xFFFFFFFEu);
}

TEST_F(DbfRecordFileTest, SharedTablesSeeEachOthersWritesAndLocks) {
    const std::string path = MakeOrderTable();
    TDbfRecordFile a, b;
    a.Open(path, true, true);
    b.Open(path, true, true);
    AppendRows(a, 2);
    // b keeps the count it read at open until a read makes it refresh the header.
    EXPECT_EQ(b.RecordCount(), 0);
    ASSERT_TRUE(b.First());  // reading an empty table re-reads the header
    EXPECT_EQ(b.RecordCount(), 2);
    // The refresh that found two records sets ChangedByOthers, which stays set until cleared. With
    // no new writes, RefreshHeader then reports no change.
    EXPECT_TRUE(b.ChangedByOthers());
    b.ClearChangedByOthers();
    EXPECT_FALSE(b.RefreshHeader());
    // Reading past the known end finds records appended meanwhile.
    ASSERT_TRUE(b.Go(2));
    AppendRows(a, 1);
    ASSERT_TRUE(b.Next());
    EXPECT_EQ(b.RecNo(), 3);
    EXPECT_FALSE(b.Next());
    EXPECT_FALSE(b.Next());  // stays at the end
    EXPECT_EQ(b.RecordCount(), 3);

    // Record and table locks exclude each other between two opens.
    ASSERT_TRUE(a.LockRecord(1));
    EXPECT_FALSE(b.LockRecord(1));
    EXPECT_TRUE(b.LockRecord(2));
    b.UnlockRecord();
    EXPECT_FALSE(b.LockTable());
    a.UnlockRecord();
    ASSERT_TRUE(b.LockTable());
    EXPECT_FALSE(a.LockRecord(2));
    EXPECT_FALSE(a.LockTable());

    // Under the table lock the header write waits for the unlock.
    const std::string before = ReadFileBytes(path);
    std::this_thread::sleep_for(std::chrono::milliseconds(3));  // the stamp counts milliseconds
    ASSERT_TRUE(b.Go(1));
    b.Current().PutNumber(2, 77);
    b.Update(1);
    // While b holds the table lock, the first 32 bytes of the file stay as they were, even after
    // Update.
    EXPECT_EQ(ReadFileBytes(path).substr(0, 32), before.substr(0, 32));
    b.UnlockTable();
    // The earlier sleep makes the stamp written at unlock differ from the one before, so a's
    // RefreshHeader sees a change.
    EXPECT_TRUE(a.RefreshHeader());  // new change stamp
    ASSERT_TRUE(a.Go(1));
    EXPECT_EQ(a.Current().GetNumber(2), 77);

    // An exclusive open excludes the shared ones.
    TDbfRecordFile c;
    // An open with false as the second argument fails while a and b hold the file.
    EXPECT_EQ(DbfMessageOf([&] { c.Open(path, false, true); }), "Access denied to file " + path);
}

TEST_F(DbfRecordFileTest, ScanVisitsEveryRecordInChunks) {
    const std::string path = MakeOrderTable();
    TDbfRecordFile t;
    t.Open(path, false, true);
    AppendRows(t, 20000);
    ASSERT_TRUE(t.Go(5));
    double sum = 0;
    int visited = 0;
    // The callback gets each record number and a 42-byte view of that record's bytes, and
    // returning true continues the scan. Record numbers start at 1, so recNo != 0 never stops this
    // scan.
    t.ForEachRecord([&](int recNo, std::string_view record) {
        EXPECT_EQ(record.size(), 42u);
        // Decodes fields with t's layout from the scan's bytes rather than from t's current
        // record.
        TDbfRecordView view(t, const_cast<char*>(record.data()));
        sum += view.GetNumber(2);
        ++visited;
        return recNo != 0;
    });
    // 1 + 2 + … + 20000 = 20000·20001/2 = 200,010,000. The scan leaves the current record at 5.
    EXPECT_EQ(visited, 20000);
    EXPECT_EQ(sum, 20000.0 * 20001 / 2);
    EXPECT_EQ(t.RecNo(), 5);
    int last = 0;
    // Scans records 10 to 30. Returning false at 15 ends the scan there, so the last number
    // visited is 15.
    t.ForEachRecord(
        [&](int recNo, std::string_view) {
            last = recNo;
            return recNo < 15;
        },
        10, 30);
    EXPECT_EQ(last, 15);
}

// A Visual FoxPro table: backlink area after the terminator and binary fields.
TEST_F(DbfRecordFileTest, VisualFoxBinaryEncodings) {
    const std::vector<std::pair<std::string, std::pair<char, int>>> fields = {
        {"N", {'I', 4}}, {"D", {'B', 8}}, {"TS", {'T', 8}}, {"Y", {'Y', 8}}, {"M", {'M', 4}}};
    const int recordLength = 1 + 4 + 8 + 8 + 8 + 4;
    // 456 bytes: a 32-byte prefix, five 32-byte descriptors, the 0x0D terminator and a 263-byte
    // backlink area. It is stored at offsets 8–9 as 456 % 256 = 200 and 456 / 256 = 1.
    const int headerLength = 32 + 32 * 5 + 1 + 263;
    std::string bytes(headerLength, '\0');
    // Version byte 0x30. Each descriptor holds the name at offset 0, the type at 11 and the width
    // at 16.
    bytes[0] = 0x30;
    bytes[8] = static_cast<char>(headerLength % 256);
    bytes[9] = static_cast<char>(headerLength / 256);
    bytes[10] = recordLength;
    for (size_t i = 0; i < fields.size(); ++i) {
        std::memcpy(&bytes[32 + 32 * i], fields[i].first.data(), fields[i].first.size());
        bytes[32 + 32 * i + 11] = fields[i].second.first;
        bytes[32 + 32 * i + 16] = static_cast<char>(fields[i].second.second);
    }
    bytes[32 + 32 * 5] = 0x0D;
    bytes.push_back(0x1A);
    WriteFileBytes(Path("VFP.DBF"), bytes);

    TDbfRecordFile t;
    t.Open(Path("VFP.DBF"), false, true);
    ASSERT_EQ(t.FieldCount(), 5);
    // 1 + 4 + 8 + 8 + 8 = 29.
    EXPECT_EQ(t.Field(4).position, 29);
    t.BlankRecord();
    // These binary fields blank to zero bytes, not spaces: all 32 bytes after the deletion flag
    // are zero.
    EXPECT_EQ(std::string(t.Record() + 1, 32), std::string(32, '\0'));
    // r refers to the current-record view, so after Go(1) it reads the record just loaded.
    auto& r = t.Current();
    r.PutNumber(0, -123456);
    r.PutNumber(1, 2.75);
    // 3723004 ms is 1 h 2 min 3 s 4 ms, which formats as 01:02:03.
    r.PutDateTime(2, TDbfDate::Encode(2024, 1, 15), 3723004);
    r.PutNumber(3, 12.3456);
    t.Append();
    ASSERT_TRUE(t.Go(1));
    EXPECT_EQ(r.GetNumber(0), -123456);
    EXPECT_EQ(r.GetNumber(1), 2.75);
    EXPECT_EQ(r.GetFormatted(2), "15.01.2024 01:02:03");
    EXPECT_EQ(r.GetNumber(3), 12.3456);
    EXPECT_EQ(r.GetFormatted(3), "12.3456");
    EXPECT_EQ(r.GetMemoBlock(4), 0);
    // Little-endian storage.
    EXPECT_EQ(std::string(t.Record() + 1, 4), std::string("\xC0\x1D\xFE\xFF", 4));
    // The stored value is the day number minus 1721425, times 86,400,000, plus the milliseconds
    // within the day.
    const int64_t ts = (int64_t(TDbfDate::Encode(2024, 1, 15)) - 1721425) * 86400000 + 3723004;
    EXPECT_EQ(GetFieldDateTimeMs(t.Field(2), t.Record()), static_cast<double>(ts));
    // Spaces in the memo field also read as block 0.
    std::memcpy(t.Record() + 29, "    ", 4);
    EXPECT_EQ(r.GetMemoBlock(4), 0);
}

}  // namespace
