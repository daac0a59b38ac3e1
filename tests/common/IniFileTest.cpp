/*
 * Tests TIniFile by comparing the raw bytes on disk with exact expected text. Each test uses a
 * path in its own scratch folder, so the file is absent until something writes it. The expected
 * bytes show how the class stores things: Windows-1251 text, section and key names that ignore
 * case, comments and order and line-break style kept, values quoted so they read back unchanged,
 * numbers and dates that do not depend on the locale, and names refused when they would break the
 * file. Several tests replace the file with WriteBytes between calls, which shows that each call
 * reads the file as it is now.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "TestFolder.h"
#include "common/Exceptions.h"
#include "common/FixedFormat.h"
#include "common/IniFile.h"

namespace {

// Each test gets a fresh fixture, so folder is a new, empty directory that TTestFolder's
// destructor removes afterwards.
class IniFileTest : public ::testing::Test {
protected:
    TTestFolder folder;
    // Declared after folder, because members are initialised in declaration order and the path is
    // built from folder.
    std::filesystem::path file = folder / "order.ini";
};

TEST_F(IniFileTest, CyrillicIsStoredAsWindows1251) {
    // The file does not exist yet; the first write creates it with CRLF line breaks, as the
    // expected bytes show.
    TIniFile ini(file);
    ini.WriteString("Options", "PriceComm", "Прайс Ёлки");
    ini.WriteInteger("Options", "ClientId", 12);
    // П=CF р=F0 а=E0 й=E9 с=F1, Ё=A8 л=EB к=EA и=E8
    EXPECT_EQ(ReadBytes(file),
              "[Options]\r\nPriceComm=\xCF\xF0\xE0\xE9\xF1 \xA8\xEB\xEA\xE8\r\nClientId=12\r\n");
    // A second object reads the file anew, so this checks the decoding of the stored Windows-1251
    // bytes rather than anything held by ini.
    EXPECT_EQ(TIniFile(file).ReadString("Options", "PriceComm"), "Прайс Ёлки");

    // The file is replaced behind ini's back with Windows-1251 bytes; the same object must read
    // the new content, returned as the UTF-8 section, key and value asserted next.
    WriteBytes(
        file,
        "[\xD0\xE0\xE7\xE4\xE5\xEB]\r\n\xCA\xEB\xFE\xF7=\xC7\xED\xE0\xF7\xE5\xED\xE8\xE5\r\n");
    EXPECT_EQ(ini.ReadString("Раздел", "Ключ"), "Значение");
}

TEST_F(IniFileTest, SectionsAndKeysIgnoreCaseCyrillicToo) {
    WriteBytes(file,
               "[\xD0\xE0\xE7\xE4\xE5\xEB]\r\n\xCA\xEB\xFE\xF7=1\r\n[Options]\r\nClientId = 7\r\n");
    TIniFile ini(file);
    // Cyrillic names match in any letter case, so case folding covers Windows-1251 letters and not
    // only ASCII.
    EXPECT_EQ(ini.ReadInteger("РАЗДЕЛ", "ключ", 0), 1);
    EXPECT_EQ(ini.ReadInteger("раздел", "КЛЮЧ", 0), 1);
    EXPECT_EQ(ini.ReadInteger("options", "CLIENTID", 0), 7);
    EXPECT_TRUE(ini.SectionExists("OPTIONS"));
    // ClientId exists only under Options; a key is looked up in the named section only.
    EXPECT_FALSE(ini.ValueExists("раздел", "ClientId"));

    // A write with another spelling changes the existing entry in place.
    ini.WriteInteger("OPTIONS", "clientid", 8);
    // The expected bytes keep the file's own spelling of both names and the spaces around '=' on
    // the ClientId line; only the value text changes.
    ini.WriteString("РАЗДЕЛ", "КЛЮЧ", "2");
    EXPECT_EQ(ReadBytes(file),
              "[\xD0\xE0\xE7\xE4\xE5\xEB]\r\n\xCA\xEB\xFE\xF7=2\r\n[Options]\r\nClientId = 8\r\n");
}

// A value that starts and ends with the same quote character and is at least two characters long
// is stored inside one more pair of double quotes, because reading strips one matching pair; a
// lone quote, mixed quotes or inner quotes are stored as given.
TEST_F(IniFileTest, QuotingRuleBothWays) {
    TIniFile ini(file);
    const struct {
        const char* value;
        const char* stored;
    } cases[] = {
        {"\"quoted\"", "\"\"quoted\"\""},
        {"'single'", "\"'single'\""},
        {"\"", "\""},                // one character is no pair
        {"\"mixed'", "\"mixed'"},    // different quote characters are left alone
        {"a \"b\" c", "a \"b\" c"},  // quotes inside
        {"\"\"", "\"\"\"\""},        // an empty pair
        {"plain", "plain"},
    };
    // Every case writes the same key, so after each write the file must hold just that one entry.
    for (const auto& c : cases) {
        ini.WriteString("S", "K", c.value);
        EXPECT_EQ(ReadBytes(file), std::string("[S]\r\nK=") + c.stored + "\r\n") << c.value;
        EXPECT_EQ(TIniFile(file).ReadString("S", "K"), c.value) << c.value;
    }
    // Reading strips one pair of matching quotes written by others.
    WriteBytes(file, "[S]\nA=\"x y\"\nB='z'\nC=\"\"w\"\"\nD='v\"\nE=  spaced  \n");
    EXPECT_EQ(ini.ReadString("S", "A"), "x y");
    EXPECT_EQ(ini.ReadString("S", "B"), "z");
    EXPECT_EQ(ini.ReadString("S", "C"), "\"w\"");
    EXPECT_EQ(ini.ReadString("S", "D"), "'v\"");
    EXPECT_EQ(ini.ReadString("S", "E"), "spaced");
}

// Writes must change only the lines they concern, keeping comments, blank lines, lines without
// '=', header spacing and section order.
TEST_F(IniFileTest, KeepsLinesCommentsAndOrderOfTheFile) {
    const std::string original =
        "; order settings\n"
        "[Options]\n"
        "ClientId=5\n"
        "\n"
        "# keep me\n"
        "[ req_distinguished_name ]\n"
        "countryName = RU  \n"
        "stray line without equals\n"
        "[Last]\n"
        "X=1\n";
    WriteBytes(file, original);
    TIniFile ini(file);
    // The header with spaces inside its brackets still matches; the rewritten line keeps its ' = '
    // spacing but loses the trailing spaces of the old value.
    ini.WriteString("req_distinguished_name", "countryName", "UA");
    // A new key in an existing section goes right after that section's last entry, before the
    // blank line and the comment that follow it.
    ini.WriteString("Options", "Comments", "new");
    // An unknown section is appended after a blank line, using the file's LF breaks.
    ini.WriteString("New", "Key", "v");
    EXPECT_EQ(ReadBytes(file),
              "; order settings\n"
              "[Options]\n"
              "ClientId=5\n"
              "Comments=new\n"
              "\n"
              "# keep me\n"
              "[ req_distinguished_name ]\n"
              "countryName = UA\n"
              "stray line without equals\n"
              "[Last]\n"
              "X=1\n"
              "\n"
              "[New]\n"
              "Key=v\n");
    // Section names come back trimmed, in file order, with the appended one last.
    EXPECT_EQ(ini.ReadSections(),
              (std::vector<std::string>{"Options", "req_distinguished_name", "Last", "New"}));
}

TEST_F(IniFileTest, EraseSectionAndDeleteKey) {
    // Sections A and a differ only in case, and B holds y twice.
    WriteBytes(file, "[A]\r\nx=1\r\n; note\r\n[B]\r\ny=2\r\ny=3\r\nz=4\r\n[a]\r\nw=5\r\n");
    TIniFile ini(file);
    EXPECT_EQ(ini.ReadString("B", "y"), "2");  // the first entry counts
    // y is listed once although it appears twice.
    EXPECT_EQ(ini.ReadSection("B"), (std::vector<std::string>{"y", "z"}));
    // Names match ignoring case, and every y line of B goes, not just the first.
    ini.DeleteKey("b", "Y");
    EXPECT_EQ(ReadBytes(file), "[A]\r\nx=1\r\n; note\r\n[B]\r\nz=4\r\n[a]\r\nw=5\r\n");
    ini.EraseSection("A");  // both sections of that name, with their comments
    EXPECT_EQ(ReadBytes(file), "[B]\r\nz=4\r\n");
    EXPECT_FALSE(ini.SectionExists("a"));
    ini.EraseSection("none");  // nothing to do
    EXPECT_EQ(ReadBytes(file), "[B]\r\nz=4\r\n");
}

TEST_F(IniFileTest, TypedValuesIgnoreTheLocale) {
    TCommaLocale locale;  // active or not, the texts must be the same
    TIniFile ini(file);
    // With a comma locale active, 1234.5 must still be written with a decimal point.
    ini.WriteFloat("N", "Sum", 1234.5);
    // Booleans are stored as 0 and 1.
    ini.WriteBool("N", "Data", false);
    // The date is written in the same day.month.year hour:minute:second layout that
    // FixedFormat::StrToDateTime parses.
    ini.WriteDateTime("N", "PriceDate", FixedFormat::StrToDateTime("31.12.2005 14:30:00"));
    EXPECT_EQ(ReadBytes(file), "[N]\r\nSum=1234.5\r\nData=0\r\nPriceDate=31.12.2005 14:30:00\r\n");
    EXPECT_EQ(ini.ReadFloat("N", "Sum", 0), 1234.5);
    EXPECT_FALSE(ini.ReadBool("N", "Data", true));
    EXPECT_EQ(ini.ReadDateTime("N", "PriceDate", 0),
              FixedFormat::StrToDateTime("31.12.2005 14:30:00"));

    // Values written by hand, not by TIniFile, that a reader may meet.
    WriteBytes(file, "[N]\nF=12,5\nI=x\nB1=True\nB2=yes\nB3=-1\nH=$10\n");
    EXPECT_EQ(ini.ReadFloat("N", "F", -1), -1);  // a decimal comma is no number here
    EXPECT_EQ(ini.ReadInteger("N", "I", 9), 9);
    EXPECT_EQ(ini.ReadInteger("N", "Missing", 3), 3);
    // A leading $ reads as hexadecimal: $10 gives 16.
    EXPECT_EQ(ini.ReadInteger("N", "H", 0), 16);
    // True is read as true and -1 counts as true, while yes falls back to the default.
    EXPECT_TRUE(ini.ReadBool("N", "B1", false));
    EXPECT_FALSE(ini.ReadBool("N", "B2", false));  // unreadable: the default
    EXPECT_TRUE(ini.ReadBool("N", "B3", false));
}

// first writes C after second wrote B; because each write works from the file as it is now, B
// survives in the expected bytes.
TEST_F(IniFileTest, SeesChangesOfOtherWritersAndKeepsLineBreakStyle) {
    TIniFile first(file), second(file);
    first.WriteString("S", "A", "1");
    EXPECT_EQ(second.ReadString("S", "A"), "1");
    second.WriteString("S", "B", "2");
    first.WriteString("S", "C", "3");  // must not lose B
    EXPECT_EQ(ReadBytes(file), "[S]\r\nA=1\r\nB=2\r\nC=3\r\n");

    // No final line break and LF style: the rewrite keeps LF, adds the final break, and turns each
    // line break in the value, CRLF counting as one, into a single space.
    WriteBytes(file, "[S]\nA=1");  // Unix line breaks, no final one
    first.WriteString("S", "A", "line\r\nbreak\nin value");
    EXPECT_EQ(ReadBytes(file), "[S]\nA=line break in value\n");
    // Nothing but the file is left in the folder (no temporary files).
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()),
                            std::filesystem::directory_iterator()),
              1);
}

// Asked for update.ini, the object takes the existing file whose name differs only in case, writes
// there, and creates no second file.
TEST_F(IniFileTest, FindsTheFileIgnoringCase) {
    WriteBytes(folder / "Update.INI", "[Options]\r\nData=1\r\n");
    TIniFile ini(folder / "update.ini");
    EXPECT_EQ(ini.FileName(), folder / "Update.INI");
    EXPECT_TRUE(ini.ReadBool("Options", "Data", false));
    ini.WriteBool("Options", "Data", false);
    EXPECT_EQ(ReadBytes(folder / "Update.INI"), "[Options]\r\nData=0\r\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "update.ini"));
}

// Each bad name throws Exception before anything is written: a key with '=', a line break or a
// leading ';', an empty key, a section with ']', or a blank section.
TEST_F(IniFileTest, RefusesNamesThatWouldBreakTheFile) {
    TIniFile ini(file);
    EXPECT_THROW(ini.WriteString("S", "a=b", "v"), Exception);
    EXPECT_THROW(ini.WriteString("S", "", "v"), Exception);
    EXPECT_THROW(ini.WriteString("S", "a\nb", "v"), Exception);
    EXPECT_THROW(ini.WriteString("S", ";k", "v"), Exception);
    EXPECT_THROW(ini.WriteString("S]", "k", "v"), Exception);
    EXPECT_THROW(ini.WriteString(" ", "k", "v"), Exception);
    // Every write threw, so the file was never created, and a read with the refused key returns
    // the default.
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(ini.ReadString("S", "a=b", "default"), "default");
}

// The parent folder does not exist: a read quietly returns the default, while a write throws
// EIniFileError.
TEST_F(IniFileTest, AFailedWriteRaisesTheSystemText) {
    TIniFile ini(folder / "no such folder" / "x.ini");
    EXPECT_EQ(ini.ReadString("S", "K", "d"), "d");
    try {
        ini.WriteString("S", "K", "v");
        FAIL() << "no exception";
    } catch (const EIniFileError& e) {
        // rfind(..., 0) == 0 tests for a prefix: the Russian not-found text and the missing
        // folder's path, with anything allowed after them.
        EXPECT_EQ(std::string(e.what()).rfind("Нет такого файла или каталога: " +
                                                  (folder / "no such folder").string(),
                                              0),
                  0u)
            << e.what();
    }
}

}  // namespace
