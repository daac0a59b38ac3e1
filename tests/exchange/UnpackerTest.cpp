#include <gtest/gtest.h>
#include <sys/stat.h>

#include <clocale>
#include <map>
#include <random>

#include "ArchiveWriter.h"
#include "ExchangeTestSupport.h"
#include "common/Exceptions.h"
#include "common/ScriptedPort.h"
#include "exchange/Unpacker.h"

namespace fs = std::filesystem;
using namespace exchange_test;

namespace {

const fs::path ArchiveData = fs::path(MIRVAK_TEST_DATA) / "archives";
const std::string RarError = "Ошибка при распаковке RAR-архива:\r";

// Every file (with its bytes) and folder (with "/") below root, by relative path.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
    std::map<std::string, std::string> result;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string relative = fs::relative(entry.path(), root).string();
        if (entry.is_directory())
            result[relative + "/"] = "";
        else
            result[relative] = ReadFile(entry.path());
    }
    return result;
}

// The same with sizes instead of bytes, for comparing with the fixtures' table.
std::map<std::string, size_t> Sizes(const fs::path& root) {
    std::map<std::string, size_t> result;
    for (const auto& [path, bytes] : Snapshot(root)) result[path] = bytes.size();
    return result;
}

// A target folder holding files that the fixtures would replace, to see that
// a failed archive leaves them alone.
fs::path PreparedTarget(const fs::path& scratch) {
    const fs::path target = scratch / "target";
    fs::create_directories(target / "docs" / "sub" / "deep");
    fs::create_directories(target / "testdir");
    WriteFile(target / "keep.txt", "kept");
    WriteFile(target / "test.txt", "old test.txt");
    WriteFile(target / "ok.txt", "old ok.txt");
    WriteFile(target / "testdir" / "test.txt", "old testdir/test.txt");
    WriteFile(target / "docs" / "sub" / "deep" / "note.txt", "old note");
    WriteFile(target / "helloworld.txt", "old hello");
    WriteFile(target / "test.bin", "old test.bin");
    return target;
}

std::string ErrorOf(TUnpacker& unpacker, const fs::path& archive, const fs::path& target) {
    try {
        unpacker.Unpack(archive, *ArchiveKindOf(archive), target);
    } catch (const EAbort&) {
        return "EAbort";
    } catch (const Exception& e) {
        return e.what();
    }
    return "";
}

bool NoWorkFolderLeft(const fs::path& target) {
    for (const auto& entry : fs::directory_iterator(target))
        if (entry.path().filename().string().rfind(TUnpacker::WorkFolderPrefix, 0) == 0)
            return false;
    return true;
}

std::string RandomBytes(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

}  // namespace

// Each archive fixture with what a sound unpacker does with it: everything
// out with its folders, or the target untouched and the exchange's text.
TEST(Unpacker, ArchiveFixtures) {
    using TSizes = std::map<std::string, size_t>;
    struct TCase {
        std::string file;
        TSizes unpacked;    // when it unpacks: every file and folder
        std::string error;  // when it fails: the text (or its start, see below)
        bool errorIsPrefix = false;
    } cases[] = {
        {"rar4_basic.rar",
         {{"test.txt", 20},
          {"testlink", 20},
          {"testdir/", 0},
          {"testdir/test.txt", 20},
          {"testemptydir/", 0}},
         ""},
        {"rar4_badcrc.rar", {}, RarError + "test.txt: File CRC error"},
        {"rar4_invalid1_damaged.rar", {}, RarError + "test: Bad RAR file data"},
        {"rar4_compressed.rar",
         {{"LibarchiveAddingTest.html", 20111},
          {"testlink", 20111},
          {"testdir/", 0},
          {"testdir/test.txt", 20},
          {"testdir/LibarchiveAddingTest.html", 20111},
          {"testemptydir/", 0}},
         ""},
        {"rar4_compressed_badcrc.rar", {}, RarError + "testdir/test.txt: File CRC error"},
        // The flipped header fails its checksum before libarchive gets to it.
        {"rar4_header_corrupt.rar", {}, RarError + "Заголовки архива не читаются"},
        {"rar5_stored.rar", {{"helloworld.txt", 29}}, ""},
        {"rar5_badcrc.rar", {}, RarError + "helloworld.txt: File CRC error"},
        {"rar5_compressed.rar", {{"test.bin", 1200}}, ""},
        {"rar5_compressed_badcrc.rar", {}, RarError + "test.bin: Checksum error: CRC32"},
        {"zip_nested.zip",
         {{"price/", 0},
          {"price/GOODS.DBF", 406},
          {"price/GOODS.FPT", 832},
          {"docs/", 0},
          {"docs/readme.txt", 31},
          {"docs/sub/", 0},
          {"docs/sub/deep/", 0},
          {"docs/sub/deep/note.txt", 2160},
          {"empty_dir/", 0}},
         ""},
        {"zip_readonly.zip",
         {{"docs/", 0},
          {"docs/readonly.txt", 18},
          {"docs/readme.txt", 31},
          {"docs/readonly_dos.txt", 22}},
         ""},
        {"zip_badcrc.zip", {}, "Неверная контрольная сумма архива"},
        {"zip_truncated.zip", {}, "Неверный формат архива"},
        {"zip_traversal.zip", {}, "Недопустимое имя в архиве: ../evil.txt"},
        {"zip_cyrillic_names.zip",
         {{"Прайс/", 0}, {"Прайс/ТОВАРЫ.txt", 27}, {"Прайс/Цены_utf8.txt", 45}},
         ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path scratch = ScratchFolder() / c.file;
        fs::create_directories(scratch);
        TScriptedPort port;
        TUnpacker unpacker(port, [] { return false; });
        if (c.error.empty()) {
            const fs::path target = scratch / "target";
            EXPECT_EQ(ErrorOf(unpacker, ArchiveData / c.file, target), "");
            EXPECT_EQ(Sizes(target), c.unpacked);
            ASSERT_FALSE(port.Progress().empty());
            EXPECT_EQ(port.Progress().back(), 100);
            EXPECT_TRUE(std::is_sorted(port.Progress().begin(), port.Progress().end()));
        } else {
            const fs::path target = PreparedTarget(scratch);
            const auto before = Snapshot(target);
            const std::string error = ErrorOf(unpacker, ArchiveData / c.file, target);
            if (c.errorIsPrefix)
                EXPECT_EQ(error.substr(0, c.error.size()), c.error) << error;
            else
                EXPECT_EQ(error, c.error);
            EXPECT_EQ(Snapshot(target), before);
            EXPECT_FALSE(fs::exists(scratch / "evil.txt"));
        }
        EXPECT_TRUE(NoWorkFolderLeft(scratch / "target"));
    }
}

// libarchive checks the CRC of stored ZIP entries itself (RAR ones are
// checked from their headers, see the fixtures).
TEST(Unpacker, StoredZipEntryWithAWrongChecksum) {
    const fs::path scratch = ScratchFolder();
    WriteZip(scratch / "stored.zip", {{"a.txt", std::string(100, 's')}}, true);
    std::string bytes = ReadFile(scratch / "stored.zip");
    const size_t data = bytes.find(std::string(100, 's'));
    ASSERT_NE(data, std::string::npos);
    bytes[data + 50] = 't';
    WriteFile(scratch / "stored.zip", bytes);
    TScriptedPort port;
    TUnpacker unpacker(port, nullptr);
    EXPECT_EQ(ErrorOf(unpacker, scratch / "stored.zip", scratch / "target"),
              "Неверная контрольная сумма архива");
    EXPECT_TRUE(fs::is_empty(scratch / "target"));
}

TEST(Unpacker, ContentsAndTimesAreThoseOfTheArchive) {
    const fs::path target = ScratchFolder();
    TScriptedPort port;
    TUnpacker unpacker(port, nullptr);
    unpacker.Unpack(ArchiveData / "rar5_stored.rar", TArchiveKind::Rar, target);
    unpacker.Unpack(ArchiveData / "rar4_basic.rar", TArchiveKind::Rar, target);
    EXPECT_EQ(ReadFile(target / "helloworld.txt"), "hello libarchive test suite!\n");
    // The link of the archive is a copy of the file it names.
    EXPECT_FALSE(fs::is_symlink(target / "testlink"));
    EXPECT_EQ(ReadFile(target / "testlink"), ReadFile(target / "test.txt"));

    WriteZip(target / "dated.zip", {{"dated.txt", "x"}});
    unpacker.Unpack(target / "dated.zip", TArchiveKind::Zip, target);
    struct stat info {};
    ASSERT_EQ(stat((target / "dated.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mtime, 1136073600);
}

// A second unpacking replaces files of the first, read-only ones included, and
// existing names in another letter case keep their spelling.
TEST(Unpacker, ReplacesReadOnlyFilesAndMatchesNamesIgnoringCase) {
    const fs::path target = ScratchFolder() / "target";
    TScriptedPort port;
    TUnpacker unpacker(port, nullptr);
    unpacker.Unpack(ArchiveData / "zip_readonly.zip", TArchiveKind::Zip, target);
    const std::string fresh = ReadFile(target / "docs" / "readonly.txt");
    WriteFile(target / "docs" / "readonly.txt", "changed");
    fs::permissions(target / "docs" / "readonly.txt", fs::perms::owner_read);
    fs::permissions(target / "docs" / "readonly_dos.txt", fs::perms::owner_read);
    unpacker.Unpack(ArchiveData / "zip_readonly.zip", TArchiveKind::Zip, target);
    EXPECT_EQ(ReadFile(target / "docs" / "readonly.txt"), fresh);
    EXPECT_EQ(Sizes(target).size(), 4u);  // no backups left beside them

    const fs::path other = ScratchFolder() / "cased";
    fs::create_directories(other / "Docs");
    WriteFile(other / "Docs" / "README.TXT", "old");
    unpacker.Unpack(ArchiveData / "zip_nested.zip", TArchiveKind::Zip, other);
    EXPECT_FALSE(fs::exists(other / "docs"));
    EXPECT_EQ(ReadFile(other / "Docs" / "README.TXT").size(), 31u);
    EXPECT_EQ(Sizes(other / "Docs").size(), 4u);  // README.TXT, sub/, sub/deep/, note.txt
}

TEST(Unpacker, CancelInTheMiddleLeavesTheTargetAsItWas) {
    const fs::path scratch = ScratchFolder();
    std::vector<TArchiveItem> items;
    for (int i = 0; i < 8; ++i)
        items.push_back({"big" + std::to_string(i) + ".bin", RandomBytes(1 << 20, i)});
    WriteZip(scratch / "big.zip", items);
    const fs::path target = scratch / "target";
    fs::create_directories(target);
    WriteFile(target / "big0.bin", "old");
    const auto before = Snapshot(target);

    TScriptedPort port;
    int checks = 0;
    TUnpacker unpacker(port, [&] { return ++checks > 20; });
    EXPECT_EQ(ErrorOf(unpacker, scratch / "big.zip", target), "EAbort");
    EXPECT_GT(checks, 20);
    EXPECT_EQ(Snapshot(target), before);
    // Progress went part of the way.
    ASSERT_FALSE(port.Progress().empty());
    EXPECT_GT(port.Progress().back(), 0);
    EXPECT_LT(port.Progress().back(), 100);
    EXPECT_TRUE(std::is_sorted(port.Progress().begin(), port.Progress().end()));
    EXPECT_GT(port.Progress().size(), 5u);

    // A cancel that comes with a damaged archive is still a cancel.
    TUnpacker cancelled(port, [] { return true; });
    EXPECT_EQ(ErrorOf(cancelled, ArchiveData / "zip_badcrc.zip", target), "EAbort");
    EXPECT_EQ(Snapshot(target), before);
}

// Archives that unpack to far more than they hold, and a disk that would fill.
TEST(Unpacker, BoundsRefuseBombsWithoutTouchingTheTarget) {
    const fs::path scratch = ScratchFolder();
    WriteZip(scratch / "bomb.zip", {{"a.txt", "first"}, {"bomb.bin", "", {}, int64_t{64} << 20}});
    EXPECT_LT(fs::file_size(scratch / "bomb.zip"), 1u << 20);
    const fs::path target = scratch / "target";
    fs::create_directories(target);
    WriteFile(target / "a.txt", "old");
    const auto before = Snapshot(target);
    TScriptedPort port;

    TUnpackLimits ratio;
    ratio.maxRatio = 100;
    ratio.ratioAllowance = 1 << 20;
    TUnpacker byRatio(port, nullptr, ratio);
    const std::string error = ErrorOf(byRatio, scratch / "bomb.zip", target);
    EXPECT_EQ(error.rfind("Архив распаковывается в слишком большой объём (более ", 0), 0u) << error;
    EXPECT_EQ(Snapshot(target), before);

    TUnpackLimits total;
    total.maxTotalBytes = 16 << 20;
    TUnpacker byTotal(port, nullptr, total);
    EXPECT_EQ(ErrorOf(byTotal, scratch / "bomb.zip", target),
              "Архив распаковывается в слишком большой объём (более 16 МБ)");

    // Many small entries together.
    std::vector<TArchiveItem> many;
    for (int i = 0; i < 20; ++i) many.push_back({"z" + std::to_string(i), "", {}, 1 << 20});
    WriteZip(scratch / "many.zip", many);
    EXPECT_EQ(ErrorOf(byTotal, scratch / "many.zip", target),
              "Архив распаковывается в слишком большой объём (более 16 МБ)");
    TUnpackLimits entries;
    entries.maxEntries = 10;
    TUnpacker byEntries(port, nullptr, entries);
    EXPECT_EQ(ErrorOf(byEntries, scratch / "many.zip", target), "В архиве больше 10 файлов");

    TUnpackLimits space;
    space.minFreeBytes = INT64_MAX / 2;
    TUnpacker bySpace(port, nullptr, space);
    EXPECT_EQ(ErrorOf(bySpace, ArchiveData / "zip_nested.zip", target),
              "Недостаточно места на диске для распаковки архива");
    EXPECT_EQ(Snapshot(target), before);
    EXPECT_TRUE(NoWorkFolderLeft(target));

    // The defaults let the same bomb through: 64 MiB is well inside them.
    TUnpacker defaults(port, nullptr);
    EXPECT_EQ(ErrorOf(defaults, scratch / "bomb.zip", target), "");
    EXPECT_EQ(fs::file_size(target / "bomb.bin"), 64u << 20);
}

// Names and links that would leave the target refuse the whole archive, and
// nothing is written outside it.
TEST(Unpacker, NamesAndLinksOutsideTheTargetAreRefused) {
    const fs::path scratch = ScratchFolder();
    const fs::path target = scratch / "a" / "target";
    fs::create_directories(target);
    const fs::path outside = scratch / "outside.txt";
    using TType = TArchiveItem::TType;
    struct TCase {
        std::vector<TArchiveItem> items;
        std::string error;
    } cases[] = {
        {{{"ok.txt", "ok"}, {outside.string(), "evil"}},
         "Недопустимое имя в архиве: " + outside.string()},
        {{{"ok.txt", "ok"}, {"..\\..\\outside.txt", "evil"}},
         "Недопустимое имя в архиве: ../../outside.txt"},  // libarchive turns "\\" into "/"
        {{{"sub/../../outside.txt", "evil"}}, "Недопустимое имя в архиве: sub/../../outside.txt"},
        {{{"C:\\outside.txt", "evil"}}, "Недопустимое имя в архиве: C:/outside.txt"},
        {{{"ok.txt", "ok"}, {"link", "../../outside.txt", TType::Symlink}},
         "Ссылка в архиве указывает за пределы папки: link"},
        {{{"sub/link", "../../../outside.txt", TType::Symlink}},
         "Ссылка в архиве указывает за пределы папки: sub/link"},
        {{{"link", outside.string(), TType::Symlink}},
         "Ссылка в архиве указывает за пределы папки: link"},
    };
    TScriptedPort port;
    TUnpacker unpacker(port, nullptr);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.error);
        WriteZip(scratch / "crafted.zip", c.items);
        EXPECT_EQ(ErrorOf(unpacker, scratch / "crafted.zip", target), c.error);
        EXPECT_TRUE(fs::is_empty(target));
        EXPECT_FALSE(fs::exists(outside));
        EXPECT_FALSE(fs::exists(scratch / "a" / "outside.txt"));
    }

    // Links inside the archive's own tree are copies; to folders or missing
    // names they are left out.
    WriteZip(scratch / "links.zip", {{"sub/a.txt", "text"},
                                     {"sub/copy", "a.txt", TType::Symlink},
                                     {"up", "sub/../sub/a.txt", TType::Symlink},
                                     {"folder", "sub", TType::Symlink},
                                     {"dangling", "missing.txt", TType::Symlink}});
    EXPECT_EQ(ErrorOf(unpacker, scratch / "links.zip", target), "");
    EXPECT_EQ(Snapshot(target),
              (std::map<std::string, std::string>{
                  {"sub/", ""}, {"sub/a.txt", "text"}, {"sub/copy", "text"}, {"up", "text"}}));
}

// The names come out right whatever locale the program runs in: the one of
// the environment, as the user interface sets it (run the tests with LC_ALL=C
// to see that case), and the plain C locale, in which libarchive gives no
// name that is not ASCII.
TEST(Unpacker, CyrillicNamesInAnyLocale) {
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    for (const char* locale : {"", "C"}) {
        SCOPED_TRACE(locale);
        std::setlocale(LC_ALL, locale);
        const fs::path target = ScratchFolder() / (*locale ? locale : "environment");
        TScriptedPort port;
        TUnpacker unpacker(port, nullptr);
        const std::string error = ErrorOf(unpacker, ArchiveData / "zip_cyrillic_names.zip", target);
        std::setlocale(LC_ALL, previous.c_str());
        EXPECT_EQ(error, "");
        EXPECT_EQ(Sizes(target),
                  (std::map<std::string, size_t>{
                      {"Прайс/", 0}, {"Прайс/ТОВАРЫ.txt", 27}, {"Прайс/Цены_utf8.txt", 45}}));
    }
}

// Archives that are odd rather than hostile.
TEST(Unpacker, OddArchives) {
    const fs::path scratch = ScratchFolder();
    using TType = TArchiveItem::TType;
    struct TCase {
        std::string name;
        std::vector<TArchiveItem> items;
        std::map<std::string, size_t> unpacked;
        std::string error;
    } cases[] = {
        // The same name twice, in other letter cases: the later entry wins and
        // the first spelling stays, as on the system the archives come from.
        {"twice", {{"Dir/A.txt", "1"}, {"DIR/a.TXT", "22"}}, {{"Dir/", 0}, {"Dir/A.txt", 2}}, ""},
        // A file and a folder of one name.
        {"clash",
         {{"x", "file"}, {"X/y", "in folder"}},
         {},
         "Имя в архиве занято и файлом, и папкой: X"},
        {"clash2",
         {{"x", "", TType::Folder}, {"X", "file"}},
         {},
         "Имя в архиве занято и файлом, и папкой: X"},
        // Nothing at all, and an entry that names the target itself.
        {"empty", {}, {}, ""},
        {"dot", {{"./", "", TType::Folder}, {"a", "1"}}, {{"a", 1}}, ""},
    };
    TScriptedPort port;
    TUnpacker unpacker(port, nullptr);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path target = scratch / c.name;
        WriteZip(scratch / (c.name + ".zip"), c.items);
        EXPECT_EQ(ErrorOf(unpacker, scratch / (c.name + ".zip"), target), c.error);
        EXPECT_EQ(Sizes(target), c.unpacked);
    }
    // A password is never asked for: an encrypted entry fails.
    WriteZip(scratch / "secret.zip", {{"a.txt", "secret"}}, false, "password");
    EXPECT_EQ(ErrorOf(unpacker, scratch / "secret.zip", scratch / "t"), "Неверный формат архива");
    EXPECT_FALSE(fs::exists(scratch / "t" / "a.txt"));
    // Files that are no archive at all, or empty.
    WriteFile(scratch / "zero.zip", "");
    WriteFile(scratch / "zero.rar", "");
    WriteFile(scratch / "text.rar", "just some text, no archive");
    EXPECT_EQ(ErrorOf(unpacker, scratch / "zero.zip", scratch / "t"), "Неверный формат архива");
    EXPECT_EQ(ErrorOf(unpacker, scratch / "zero.rar", scratch / "t"),
              RarError + "Заголовки архива не читаются");
    EXPECT_EQ(ErrorOf(unpacker, scratch / "text.rar", scratch / "t"),
              RarError + "Заголовки архива не читаются");
}

TEST(Unpacker, MissingArchiveAndOtherKinds) {
    const fs::path target = ScratchFolder();
    TScriptedPort port;
    TUnpacker unpacker(port, nullptr);
    EXPECT_THROW(unpacker.Unpack(target / "none.zip", TArchiveKind::Zip, target), EOSError);
    // A RAR archive named .zip is read as ZIP and fails as a damaged one.
    fs::copy_file(ArchiveData / "rar5_stored.rar", target / "wrong.zip");
    EXPECT_EQ(ErrorOf(unpacker, target / "wrong.zip", target), "Неверный формат архива");
    EXPECT_EQ(ArchiveKindOf("a/PRICE.Zip"), TArchiveKind::Zip);
    EXPECT_EQ(ArchiveKindOf("info.RAR"), TArchiveKind::Rar);
    EXPECT_EQ(ArchiveKindOf("update.exe"), std::nullopt);
    EXPECT_EQ(ArchiveKindOf("zip"), std::nullopt);
}

// A work folder left by an unpacking that was killed goes at the next one.
TEST(Unpacker, LeftoversOfAKilledRunAreRemoved) {
    const fs::path target = ScratchFolder();
    fs::create_directories(target / ".unpack-abc123" / "x");
    TScriptedPort port;
    TUnpacker unpacker(port, nullptr);
    unpacker.Unpack(ArchiveData / "rar5_stored.rar", TArchiveKind::Rar, target);
    EXPECT_EQ(Sizes(target), (std::map<std::string, size_t>{{"helloworld.txt", 29}}));
}
