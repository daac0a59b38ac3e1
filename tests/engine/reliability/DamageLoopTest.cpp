// Damaged files from outside: every byte of a small table's header and
// field descriptors, of its memo file's header and memo block headers, and
// of its index file is damaged in turn (all bits flipped, the lowest bit
// flipped), and each file is cut at every length. Each damaged set is read
// through (every record, field and memo, every tag walked, sought and
// checked) and written to (an update with a growing memo, an append). Each
// case either works or raises one of the engine's own messages; nothing
// crashes, hangs (a watchdog ends the test), allocates without bound or reads
// outside a buffer (the sanitizer build runs this too).
//
// MIRVAK_DAMAGE_STRIDE damages every n-th byte only (default 1; 3 under the
// sanitizers).

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>

#include "tests/engine/index/CdxTestSupport.h"
#include "engine/index/CdxChecker.h"
#include "engine/index/CdxFile.h"
#include "engine/index/CdxIndexList.h"
#include "engine/index/CdxTag.h"
#include "engine/index/DbfIndexSource.h"
#include "engine/table/DbfRecordFile.h"
#include "engine/base/Exception.h"
#include "engine/expr/ExpUserLink.h"

namespace fs = std::filesystem;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr int kDefaultStride = 3;
// The sanitizer keeps up to 256 MB of freed memory in quarantine.
constexpr long kRssLimitKb = 640 * 1024;
#else
constexpr int kDefaultStride = 1;
constexpr long kRssLimitKb = 256 * 1024;
#endif

int Stride() {
    const char* text = std::getenv("MIRVAK_DAMAGE_STRIDE");
    const int stride = text && *text ? std::atoi(text) : kDefaultStride;
    return stride > 0 ? stride : 1;
}

// The case under way, for the watchdog's last words.
char g_case[512];

void Watchdog(int) {
    const char text[] = "damage case hangs: ";
    (void)!write(2, text, sizeof text - 1);
    (void)!write(2, g_case, strlen(g_case));
    (void)!write(2, "\n", 1);
    _exit(1);
}

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Rewrites the file in place: emptying it first would make some file
// systems flush it to disk at close, thousands of times over.
void WriteBytes(const fs::path& path, const std::string& bytes) {
    {
        if (!fs::exists(path)) std::ofstream(path, std::ios::binary);
        std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    fs::resize_file(path, bytes.size());
}

// Whether text matches format, where %s and %d stand for any text.
bool MatchesFormat(const char* format, const char* text) {
    if (*format == '\0') return *text == '\0';
    if (format[0] == '%' && (format[1] == 's' || format[1] == 'd')) {
        for (const char* rest = text;; ++rest) {
            if (MatchesFormat(format + 2, rest)) return true;
            if (*rest == '\0') return false;
        }
    }
    return *format == *text && MatchesFormat(format + 1, text + 1);
}

// The engine's messages a damaged file may bring.
bool IsEngineMessage(const std::string& message) {
    static const char* const kFormats[] = {
        "Error on Read of file %s",
        "Error writing to %s",
        "Error getting FileSize for file %s",
        "Table Header for %s is invalid",
        "Memo record is bad in %s",
        "Index file %s is corrupted",
        "Invalid numeric value in field %s",
        "Invalid date in field %s",
        "Record number %d is not in table %s",
        "numeric value too big in field %s",
        "Variant types mismatch for compare",
        "No Password for encrypted file %s",
        "Invalid Password for encrypted file %s",
        "File %s could not be found",
        "Field %s is the incorrect type",
        "Invalid %s value for field %s",
    };
    for (const char* format : kFormats) {
        if (MatchesFormat(format, message.c_str())) return true;
    }
    return false;
}

class DamageLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        signal(SIGALRM, Watchdog);
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        rssBefore_ = usage.ru_maxrss;
    }
    void TearDown() override {
        alarm(0);
        signal(SIGALRM, SIG_DFL);
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        // No case may allocate without bound.
        EXPECT_LT(usage.ru_maxrss - rssBefore_, kRssLimitKb);
    }

    // Copies the fixture files under the names they have there.
    void Load(const std::vector<std::string>& fixtures) {
        for (const std::string& name : fixtures) {
            const fs::path copy = CopyTestData(name, folder_.Path());
            pristine_[copy.filename().string()] = ReadBytes(copy);
        }
    }
    fs::path PathOf(const std::string& file) const { return folder_.Path() / file; }

    // The undamaged files read and write without a single error.
    void ExpectSoundCase(int tags) {
        errors_ = tagsWalked_ = 0;
        Case(tableFile_, pristine_.at(tableFile_), "undamaged");
        EXPECT_EQ(errors_, 0);
        EXPECT_EQ(tagsWalked_, tags);
    }

    // Runs one case: all files as loaded, `file` replaced by `bytes`.
    void Case(const std::string& file, const std::string& bytes, const std::string& what) {
        for (const auto& [name, good] : pristine_) {
            WriteBytes(PathOf(name), name == file ? bytes : good);
        }
        std::snprintf(g_case, sizeof g_case, "%s: %s", file.c_str(), what.c_str());
        alarm(20);
        Exercise();
        alarm(0);
        ++cases_;
    }

    // Every byte of [from, to) of file damaged in turn, twice.
    void DamageBytes(const std::string& file, size_t from, size_t to, int stride) {
        const std::string& good = pristine_.at(file);
        to = std::min(to, good.size());
        for (size_t at = from; at < to; at += static_cast<size_t>(stride)) {
            for (const unsigned char flip : {0xFF, 0x01}) {
                std::string bytes = good;
                bytes[at] = static_cast<char>(bytes[at] ^ flip);
                Case(file, bytes, "byte " + std::to_string(at) + " ^ " + std::to_string(flip));
            }
        }
    }

    void Truncations(const std::string& file, int stride) {
        const std::string& good = pristine_.at(file);
        for (size_t size = 0; size < good.size(); size += static_cast<size_t>(stride)) {
            Case(file, good.substr(0, size), "cut to " + std::to_string(size));
        }
    }

    // A run of an engine call: its error, when it is not one of the engine's
    // own messages, is a failure.
    void Try(const char* step, const std::function<void()>& action) {
        try {
            action();
        } catch (const EDbfExpression&) {
            // A damaged key or FOR expression in an index header.
            ++errors_;
        } catch (const EDbfError& e) {
            ++errors_;
            if (!IsEngineMessage(e.what())) {
                ADD_FAILURE() << g_case << ": " << step << ": unexpected message: " << e.what();
            }
        } catch (const std::exception& e) {
            ADD_FAILURE() << g_case << ": " << step << ": " << typeid(e).name() << ": " << e.what();
        }
    }

    void Exercise() {
        TDbfRecordFile table;
        bool open = false;
        Try("open table", [&] {
            table.Open(PathOf(tableFile_).string(), false, true);
            open = true;
        });
        if (!open) return;
        int records = 0;
        Try("read records", [&] {
            for (bool ok = table.First(); ok && records < 2000; ok = table.Next(), ++records) {
                for (int i = 0; i < table.FieldCount(); ++i) {
                    TDbfRecordView& r = table.Current();
                    // Each field as its type reads (a damaged descriptor may
                    // give any type letter).
                    r.GetRaw(i);
                    const char type = table.Field(i).type;
                    if (std::strchr("NFBGIM", type)) Try("number", [&] { r.GetNumber(i); });
                    if (type == 'D') Try("date", [&] { r.GetDate(i); });
                    if (type == 'L') Try("logical", [&] { r.GetLogical(i); });
                    Try("text", [&] { r.GetFormatted(i); });
                }
            }
        });
        TExpUserLink link(&table.Current());
        link.SetTranslateASCII(true);
        TDbfIndexRecordSource source(table);
        TDbfIndexKeyCompiler compiler(table, link);
        TCdxIndexList indexes(source, compiler);
        if (!indexFile_.empty()) {
            Try("index", [&] {
                TCdxFile& cdx = indexes.Open(PathOf(indexFile_).string(), false, true);
                table.AddObserver(&indexes);
                for (int t = 0; t < cdx.TagCount(); ++t) {
                    TCdxTag& tag = cdx.Tag(t);
                    ++tagsWalked_;
                    Try("walk", [&] {
                        size_t steps = 0;
                        for (bool ok = tag.First(); ok && steps < 100000; ok = tag.Next()) ++steps;
                        ASSERT_LT(steps, 100000u) << g_case << ": endless walk";
                        tag.KeyCount();
                        tag.SeekKey("1", false, true);
                    });
                    Try("check", [&] { CheckCdxTag(tag, &source); });
                }
            });
        }
        const int memo = table.FindField(memoField_.c_str());
        Try("write", [&] {
            if (table.RecordCount() > 0) {
                table.Go(1);
                if (memo >= 0) table.Current().PutMemo(memo, std::string(700, 'm'));
                table.Update(1);
            }
            table.BlankRecord();
            if (memo >= 0) table.Current().PutMemo(memo, "new memo");
            table.Append();
            if (memo >= 0) table.ReadMemo(memo, table.Record());
        });
        table.RemoveObserver(&indexes);
        Try("close", [&] { table.Close(); });
    }

    TScratchFolder folder_;
    std::map<std::string, std::string> pristine_;
    std::string tableFile_;
    std::string indexFile_;
    std::string memoField_;
    int cases_ = 0;
    int errors_ = 0;
    int tagsWalked_ = 0;
    long rssBefore_ = 0;
};

// The memo fixture: MEMO.DBF with a memo field INFO, its FPT and a CDX.
TEST_F(DamageLoopTest, MemoTableHeaderDescriptorsMemoBlocksAndIndexNodes) {
    Load({"dbf/memo.dbf", "dbf/memo.fpt"});
    // The index fixture holds the same table.
    pristine_["memo.cdx"] = ReadBytes(TestDataPath("cdx/memo.cdx"));
    tableFile_ = "memo.dbf";
    indexFile_ = "memo.cdx";
    memoField_ = "INFO";
    ExpectSoundCase(1);
    const int stride = Stride();

    // Table: header and descriptors byte by byte, the records sampled.
    const std::string& dbf = pristine_.at("memo.dbf");
    const size_t headerLength = static_cast<unsigned char>(dbf[8]) |
                                static_cast<size_t>(static_cast<unsigned char>(dbf[9])) << 8;
    DamageBytes("memo.dbf", 0, headerLength, stride);
    DamageBytes("memo.dbf", headerLength, dbf.size(), 7 * stride);
    Truncations("memo.dbf", stride);

    // Memo file: the header, then every memo block's 8-byte header and a
    // sample of its data. Blocks are found from the records' pointers.
    const std::string& fpt = pristine_.at("memo.fpt");
    DamageBytes("memo.fpt", 0, 16, stride);
    std::set<size_t> blocks;
    {
        TDbfRecordFile table;
        table.Open(PathOf("memo.dbf").string(), false, false);
        const int info = table.FindField("INFO");
        for (bool ok = table.First(); ok; ok = table.Next()) {
            if (const int64_t block = table.Current().GetMemoBlock(info)) {
                blocks.insert(static_cast<size_t>(block) * 64);
            }
        }
    }
    ASSERT_GT(blocks.size(), 20u);
    for (size_t at : blocks) {
        DamageBytes("memo.fpt", at, at + 8, stride);
        DamageBytes("memo.fpt", at + 8, at + 72, 31 * stride);
    }
    for (size_t at : blocks) Case("memo.fpt", fpt.substr(0, at + 4), "cut in a block header");
    Truncations("memo.fpt", 61 * stride);

    // Index file: every byte (headers, expression pools, nodes).
    DamageBytes("memo.cdx", 0, pristine_.at("memo.cdx").size(), stride);
    Truncations("memo.cdx", stride);
    std::printf("damage cases: %d\n", cases_);
}

// A larger index with eight tags of every key type over a table without
// memo: every byte of each tag header and node, sampled by the stride.
TEST_F(DamageLoopTest, IndexOfEightTagsOfEveryKeyType) {
    Load({"dbf/price_small.dbf", "cdx/price_small.cdx"});
    tableFile_ = "price_small.dbf";
    indexFile_ = "price_small.cdx";
    ExpectSoundCase(8);
    const int stride = Stride();
    DamageBytes("price_small.cdx", 0, pristine_.at("price_small.cdx").size(), 2 * stride);
    Truncations("price_small.cdx", 7 * stride);
    std::printf("damage cases: %d\n", cases_);
}

}  // namespace
