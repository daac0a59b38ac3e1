// The supplier's parameter and client lists: "params.inf" and "clients.inf"
// of the data folder and of "in", imported at start and deleted.
#include <gtest/gtest.h>

#include "engine/text/CodePages.h"
#include "store/ControlLines.h"
#include "tests/store/MountNamespace.h"
#include "tests/store/StoreTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Control file bytes in Windows-1251 with the given line end.
std::string ControlFile(const std::vector<std::string>& lines, const std::string& end = "\r\n") {
    std::string bytes;
    // Each line goes from UTF-8 to Windows-1251 before its end is appended, so the importer gets
    // the bytes a supplier would write, and the last line is ended too.
    for (const std::string& line : lines) bytes += Utf8ToCp1251(line) + end;
    return bytes;
}

// Walks hdsClients from First to Eof and maps each ID to its NAME, leaving the cursor at Eof;
// comparing whole maps checks every client at once, including the ones that must stay untouched.
std::map<int, std::string> ClientNames(TDM& dm) {
    std::map<int, std::string> names;
    for (dm.hdsClients.First(); !dm.hdsClients.Eof(); dm.hdsClients.Next())
        names[dm.hdsClients.FieldByName("ID").AsInteger()] =
            dm.hdsClients.FieldByName("NAME").AsString();
    return names;
}

}  // namespace

// ControlLinesFromBytes must cut at CRLF, bare LF and bare CR alike, because supplier files come
// with any of them.
TEST(ControlFiles, LinesSplitAtEveryKindOfLineEnd) {
    // "C=3\rD=4" shows that a lone CR ends a line and that the last line needs no end of its own.
    EXPECT_EQ(ControlLinesFromBytes("A=1\r\nB=2\nC=3\rD=4"),
              (std::vector<std::string>{"A=1", "B=2", "C=3", "D=4"}));
    // An empty line between two CRLFs stays as an empty string, while the final CRLF adds no empty
    // line after "B=2".
    EXPECT_EQ(ControlLinesFromBytes("A=1\r\n\r\nB=2\r\n"),
              (std::vector<std::string>{"A=1", "", "B=2"}));
    // The input bytes are Windows-1251 and the result is compared with UTF-8 text, so splitting
    // also decodes each line.
    EXPECT_EQ(ControlLinesFromBytes(Utf8ToCp1251("FIRM_NAME=ООО «Ёлка»")),
              (std::vector<std::string>{"FIRM_NAME=ООО «Ёлка»"}));
    // ControlValue matches the key in any letter case ("id" for "ID") and splits at the first '='
    // only. The blank after it is kept (" 7"). A line with no '=' yields no value at all.
    const std::vector<std::string> lines{"id = 7", "Name=x=y", "garbage"};
    EXPECT_EQ(ControlValue(lines, "ID"), " 7");
    EXPECT_EQ(ControlValue(lines, "NAME"), "x=y");
    EXPECT_FALSE(ControlValue(lines, "garbage"));
}

TEST(ControlFiles, ParamsListSetsFieldsByTheirKindAndSkipsWhatDoesNotFit) {
    TStoreFixture f;
    // One line for each case the importer must handle: a non-number for a number field, a
    // lower-case key, a shortened logical, a line without '=', an empty key, an unknown field, a
    // number too wide for its field, an empty string value and a word that is no logical value.
    WriteFileBytes(
        f / "params.inf",
        ControlFile({"OLD_PERIOD=abc", "CONN_COUNT=7", "firm_name=ООО «Ёлка»", "HTTP_SSL=tr",
                     "AUTO_ORDER=FALSE", "garbage line", "=no key", "UNKNOWN=1",
                     "HTTP_PORT=99999999", "MIN_SUM=1500", "E_MAIL=", "ASCII=maybe"}));
    // The copy in "in" uses LF ends and sets fields the data-folder copy leaves alone, so both
    // files must land in the one params record.
    WriteFileBytes(f / "in" / "params.inf",
                   ControlFile({"CONN_PAUSE=25", "PHONES=+7 (495) 123-45-67"}, "\n"));
    TDM& dm = f.Create();
    ASSERT_FALSE(dm.StartFailed());
    // The values a checked field cannot take are refused and told.
    ASSERT_EQ(f.Port().Boxes().size(), 1u);
    EXPECT_EQ(f.Port().Boxes()[0].text,
              "Отклонено значение поставщика OLD_PERIOD=abc: не число\r\n"
              "Отклонено значение поставщика HTTP_PORT=99999999: допустимо от 0 до 65535");
    EXPECT_EQ(f.Port().Boxes()[0].flags, MsgBox::IconWarning | MsgBox::Ok);
    TDbfDataSet& p = dm.hdsParams;
    EXPECT_EQ(p.RecordCount(), 1);
    // 30 is the value already in place, kept when "abc" is refused.
    EXPECT_EQ(p.FieldByName("OLD_PERIOD").AsInteger(), 30);  // letters: unchanged
    EXPECT_EQ(p.FieldByName("CONN_COUNT").AsInteger(), 7);
    EXPECT_EQ(p.FieldByName("CONN_PAUSE").AsInteger(), 25);
    EXPECT_EQ(p.FieldByName("FIRM_NAME").AsString(), "ООО «Ёлка»");
    // "tr" is taken as true, just as a full TRUE would be.
    EXPECT_TRUE(p.FieldByName("HTTP_SSL").AsBoolean());
    EXPECT_FALSE(p.FieldByName("AUTO_ORDER").AsBoolean());
    EXPECT_TRUE(p.FieldByName("ASCII").AsBoolean());        // not a logical value: unchanged
    EXPECT_EQ(p.FieldByName("HTTP_PORT").AsInteger(), 80);  // does not fit N 5: unchanged
    EXPECT_EQ(p.FieldByName("MIN_SUM").AsInteger(), 1500);
    EXPECT_EQ(p.FieldByName("PHONES").AsString(), "+7 (495) 123-45-67");
    // Both files are deleted once imported, so the next start does not apply them again.
    EXPECT_FALSE(fs::exists(f / "params.inf"));
    EXPECT_FALSE(fs::exists(f / "in" / "params.inf"));
}

TEST(ControlFiles, ClientsListWithoutIdSetsEveryClient) {
    TStoreFixture f;
    // Two added clients plus the one a fresh installation holds give the three records counted
    // below.
    AddClients(f.Folder(), {4, 5});
    // "x" is no number, so DELAY keeps its 0 while FORCOUNT and RET_FORCT still apply. RET_FORCT
    // keeps its fraction 7.5.
    WriteFileBytes(f / "clients.inf", ControlFile({"FORCOUNT=12", "RET_FORCT=7.5", "DELAY=x"}));
    TDM& dm = f.Create();
    int clients = 0;
    for (dm.hdsClients.First(); !dm.hdsClients.Eof(); dm.hdsClients.Next(), ++clients) {
        EXPECT_EQ(dm.hdsClients.FieldByName("FORCOUNT").AsInteger(), 12);
        EXPECT_DOUBLE_EQ(dm.hdsClients.FieldByName("RET_FORCT").AsFloat(), 7.5);
        EXPECT_EQ(dm.hdsClients.FieldByName("DELAY").AsInteger(), 0);
    }
    EXPECT_EQ(clients, 3);
    // The import leaves the table on the NAME index it found.
    EXPECT_EQ(dm.hdsClients.IndexName(), "NAME");
}

TEST(ControlFiles, ClientsListWithAnIdFindsTakesOverOrAppendsThatClient) {
    const std::vector<std::string> list{"ID=7", "NAME=Седьмой"};
    {
        SCOPED_TRACE("client 7 exists");
        TStoreFixture f;
        // Client 7 already exists: only its NAME changes, and clients 0 and 1 keep theirs.
        AddClients(f.Folder(), {0, 7});
        WriteFileBytes(f / "in" / "clients.inf", ControlFile(list));
        TDM& dm = f.Create();
        EXPECT_EQ(ClientNames(dm), (std::map<int, std::string>{
                                       {0, "Клиент 0"}, {1, "Основной клиент"}, {7, "Седьмой"}}));
    }
    {
        SCOPED_TRACE("a client 0 becomes client 7");
        TStoreFixture f;
        // There is no client 7 but there is a client 0: that record takes ID 7 instead of a new
        // record being added, so 0 is gone from the result.
        AddClients(f.Folder(), {0});
        WriteFileBytes(f / "clients.inf", ControlFile(list));
        TDM& dm = f.Create();
        EXPECT_EQ(ClientNames(dm),
                  (std::map<int, std::string>{{1, "Основной клиент"}, {7, "Седьмой"}}));
    }
    {
        SCOPED_TRACE("client 7 is appended");
        TStoreFixture f;
        // There is neither a 7 nor a 0, so record 7 is appended. The LF-ended file is read just
        // the same and then deleted.
        WriteFileBytes(f / "clients.inf", ControlFile(list, "\n"));
        TDM& dm = f.Create();
        EXPECT_EQ(ClientNames(dm),
                  (std::map<int, std::string>{{1, "Основной клиент"}, {7, "Седьмой"}}));
        EXPECT_FALSE(fs::exists(f / "clients.inf"));
    }
    // A zero, a negative, a partly numeric or an empty ID is handled like no ID, so DELAY 9 must
    // reach every client, client 7 included.
    for (const char* id : {"ID=0", "ID=-3", "ID=7x", "ID="}) {
        SCOPED_TRACE(id);
        TStoreFixture f;
        AddClients(f.Folder(), {7});
        WriteFileBytes(f / "clients.inf", ControlFile({id, "DELAY=9"}));
        TDM& dm = f.Create();
        for (dm.hdsClients.First(); !dm.hdsClients.Eof(); dm.hdsClients.Next())
            EXPECT_EQ(dm.hdsClients.FieldByName("DELAY").AsInteger(), 9);
    }
}

TEST(ControlFiles, ImportKeepsTheCurrentClientAndTag) {
    TStoreFixture f;
    AddClients(f.Folder(), {2, 3});
    TDM& dm = f.Create();
    // Client 3 is made current; the import's "ID=2" moves the cursor while it works.
    ASSERT_TRUE(dm.hdsClients.Locate("ID", {TFieldValue(3)}));
    dm.ImportClients({"ID=2", "DELAY=4"});
    EXPECT_EQ(dm.hdsClients.FieldByName("ID").AsInteger(), 3);
    EXPECT_EQ(dm.hdsClients.IndexName(), "NAME");
    // A failure inside restores them as well.
    EXPECT_NO_THROW(dm.ImportClients({"ID=9"}));
    EXPECT_EQ(dm.hdsClients.FieldByName("ID").AsInteger(), 3);
}

TEST(ControlFiles, ALargeFileIsImportedWhole) {
    TStoreFixture f;
    std::string bytes;
    // The buffer is reserved up front so the 10 MiB of appends do not keep reallocating.
    bytes.reserve(10 << 20);
    while (bytes.size() < (10u << 20)) bytes += "UNKNOWN_KEY=" + std::string(60, 'x') + "\r\n";
    // Each filler line is 12 + 60 + 2 = 74 bytes. The loop stops at 141,700 lines (10,485,800
    // bytes). The one real key comes last, so the check shows nothing past 10 MiB was cut off.
    bytes += "CONN_COUNT=9\r\n";
    WriteFileBytes(f / "params.inf", bytes);
    TDM& dm = f.Create();
    EXPECT_EQ(dm.hdsParams.FieldByName("CONN_COUNT").AsInteger(), 9);
    EXPECT_FALSE(fs::exists(f / "params.inf"));
}

TEST(ControlFiles, AFileThatCannotBeDeletedIsReportedAndTheImportStays) {
    TStoreFixture f;
    WriteFileBytes(f / "in" / "params.inf", ControlFile({"CONN_COUNT=6"}));
    WriteFileBytes(f / "clients.inf", ControlFile({"DELAY=5"}));
    // "in" on a read-only mount: its params.inf is read but cannot be deleted.
    EXPECT_CHILD_PASSES([&] { return mount_namespace::Bind(f / "in", f / "in", true); },
                        [&] {
                            // The first lambda binds "in" onto itself read-only. This one returns
                            // 0 when every check holds, or a distinct code for the first check
                            // that fails.
                            TDM& dm = f.Create();
                            if (dm.StartFailed()) return 1;
                            // The value was read and kept even though its file could not be
                            // deleted afterwards.
                            if (dm.hdsParams.FieldByName("CONN_COUNT").AsInteger() != 6) return 2;
                            // There must be exactly one box, whose text is the read-only error
                            // followed by the full path of the file.
                            if (f.Port().Boxes().size() != 1) return 3;
                            if (f.Port().Boxes()[0].text !=
                                "Файловая система доступна только для чтения: " +
                                    (f / "in" / "params.inf").string()) {
                                // Prints the actual text so a failed match shows what came
                                // instead.
                                std::cerr << f.Port().Boxes()[0].text << '\n';
                                return 4;
                            }
                            // The error ends the control files, not the start.
                            if (dm.hdsClients.FieldByName("DELAY").AsInteger() != 0) return 5;
                            f.Destroy();
                            return 0;
                        });
}
