// Quick-order lists read from files: a workbook written by libxlsxwriter,
// workbooks crafted part by part (inline strings, prefixed tags, no
// relationships), and files that are not what their extension says.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "ArchiveWriter.h"
#include "ExchangeTestSupport.h"
#include "engine/base/Exception.h"
#include "exchange/QuickOrderImport.h"
#include "exchange/XlsxSheet.h"

namespace fs = std::filesystem;
using namespace exchange_test;

namespace {

const fs::path QuickData = fs::path(MIRVAK_TEST_DATA) / "quick";

std::string ErrorOf(const fs::path& path) {
    try {
        ReadQuickOrderFile(path);
    } catch (const Exception& e) {
        return e.Message();
    }
    return "(no error)";
}

const char* const kWorkbook =
    "<workbook xmlns:r=\"r\"><sheets><sheet name=\"A\" sheetId=\"1\" r:id=\"rId7\"/>"
    "</sheets></workbook>";
const char* const kRelations =
    "<Relationships><Relationship Id=\"rId7\" Type=\"worksheet\" "
    "Target=\"worksheets/list.xml\"/></Relationships>";

// A workbook written by libxlsxwriter: a title row, shared strings with
// escaped characters, numbers, a skipped row, a formula, a second sheet.
TEST(QuickOrderImport, ReadsTheFirstSheetOfAWorkbook) {
    const std::vector<TXlsxRow> rows = ReadXlsxFirstSheet(QuickData / "order.xlsx");
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].number, 1);
    EXPECT_EQ(rows[0].cells, (std::vector<std::string>{"Код", "Наименование", "Количество"}));
    EXPECT_EQ(rows[1].cells,
              (std::vector<std::string>{"00000000012", "Болт М6 <оцинк.> & гайка", "5"}));
    EXPECT_EQ(rows[2].cells, (std::vector<std::string>{"13", "Шайба", "24"}));
    EXPECT_EQ(rows[3].number, 5);
    EXPECT_EQ(rows[3].cells, (std::vector<std::string>{"AB-1", "", "2.5"}));
    EXPECT_EQ(rows[4].cells, (std::vector<std::string>{"00000000014", "", "6"}));

    const std::vector<TQuickOrderEntry> entries = ReadQuickOrderFile(QuickData / "order.xlsx");
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].line, 2);
    EXPECT_EQ(entries[0].code, "00000000012");
    EXPECT_EQ(entries[0].quantity, "5");
    EXPECT_EQ(entries[2].line, 5);
    EXPECT_EQ(entries[2].quantity, "2.5");
    EXPECT_EQ(entries[3].line, 6);
    EXPECT_EQ(entries[3].quantity, "6");
}

TEST(QuickOrderImport, ReadsWorkbooksOfOtherWriters) {
    const fs::path folder = ScratchFolder();
    // Prefixed tags, inline strings, a numeric character reference, cells
    // without references, the sheet found through the relationships.
    WriteZip(folder / "prefixed.xlsx",
             {{"[Content_Types].xml", "<Types/>"},
              {"xl/workbook.xml", kWorkbook},
              {"xl/_rels/workbook.xml.rels", kRelations},
              {"xl/worksheets/sheet1.xml", "<worksheet><sheetData><row r=\"1\"><c><v>1</v></c>"
                                           "</row></sheetData></worksheet>"},
              {"xl/worksheets/list.xml",
               "<x:worksheet xmlns:x=\"m\"><x:sheetData>"
               "<x:row r=\"3\"><x:c r=\"B3\" t=\"inlineStr\"><x:is><x:t>&#1050;-7</x:t></x:is>"
               "</x:c><x:c t=\"n\"><x:v>4</x:v></x:c></x:row>"
               "<x:row><x:c t=\"inlineStr\"><x:is><x:r><x:t>A</x:t></x:r><x:r><x:t xml:space="
               "\"preserve\"> 1</x:t></x:r></x:is></x:c><x:c/><x:c><x:v>2</x:v></x:c></x:row>"
               "</x:sheetData></x:worksheet>"}});
    const std::vector<TXlsxRow> rows = ReadXlsxFirstSheet(folder / "prefixed.xlsx");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].number, 3);
    EXPECT_EQ(rows[0].cells, (std::vector<std::string>{"", "К-7", "4"}));
    EXPECT_EQ(rows[1].number, 4);
    EXPECT_EQ(rows[1].cells, (std::vector<std::string>{"A 1", "", "2"}));

    // No workbook part: the sheet with the lowest number.
    WriteZip(folder / "bare.xlsx",
             {{"xl/worksheets/sheet2.xml", "<worksheet><sheetData><row r=\"1\"><c r=\"A1\">"
                                           "<v>2</v></c></row></sheetData></worksheet>"},
              {"xl/worksheets/sheet1.xml",
               "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>1</v></c>"
               "<c r=\"B1\" t=\"s\"><v>99</v></c><c r=\"C1\"><v>3</v></c></row></sheetData>"
               "</worksheet>"},
              {"xl/sharedStrings.xml",
               "<sst><si><t>x</t></si><si><r><t>12</t></r><rPh><t>ignored</t></rPh></si></sst>"}});
    const std::vector<TXlsxRow> bare = ReadXlsxFirstSheet(folder / "bare.xlsx");
    ASSERT_EQ(bare.size(), 1u);
    // A shared string index past the list reads as an empty cell.
    EXPECT_EQ(bare[0].cells, (std::vector<std::string>{"12", "", "3"}));
}

TEST(QuickOrderImport, FilesThatAreNotWhatTheirExtensionSays) {
    const fs::path folder = ScratchFolder();
    WriteFile(folder / "text.xlsx", "12;5\n");
    EXPECT_EQ(ErrorOf(folder / "text.xlsx"), "Файл \"text.xlsx\" не является книгой Excel (.xlsx)");
    WriteZip(folder / "other.xlsx", {{"readme.txt", "hello"}});
    EXPECT_EQ(ErrorOf(folder / "other.xlsx"),
              "Файл \"other.xlsx\" не является книгой Excel (.xlsx)");
    WriteFile(folder / "cut.xlsx", ReadFile(QuickData / "order.xlsx").substr(0, 200));
    EXPECT_EQ(ErrorOf(folder / "cut.xlsx"), "Файл \"cut.xlsx\" не является книгой Excel (.xlsx)");
    WriteFile(folder / "old.xls", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + "rest");
    EXPECT_EQ(ErrorOf(folder / "old.xls"),
              "Файл \"old.xls\" - книга Excel 97-2003 (.xls); сохраните её как .xlsx или CSV");
    fs::copy_file(QuickData / "order.xlsx", folder / "list.csv");
    EXPECT_EQ(ErrorOf(folder / "list.csv"), "Файл \"list.csv\" не является текстовым списком");
    WriteFile(folder / "list.dbf", "12;5\n");
    EXPECT_EQ(ErrorOf(folder / "list.dbf").rfind("Файл \"list.dbf\" не является таблицей DBF", 0),
              0u);
    // A workbook saved under the old extension still reads.
    fs::copy_file(QuickData / "order.xlsx", folder / "new.xls");
    EXPECT_EQ(ReadQuickOrderFile(folder / "new.xls").size(), 4u);
    // Text in any other file reads as a list.
    WriteFile(folder / "list.txt", "12\t5\r\n");
    EXPECT_EQ(ReadQuickOrderFile(folder / "list.txt").size(), 1u);
}

// Damaged sheet XML (cut anywhere, bytes changed, unclosed tags, huge
// references) never reads past its text nor makes more cells than allowed.
TEST(QuickOrderImport, DamagedSheetXmlIsReadSafely) {
    const std::string sheet =
        "<worksheet><sheetData><row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c>"
        "<c r=\"C2\"><v>5</v></c></row><row r=\"3\"><c r=\"B3\" t=\"inlineStr\"><is>"
        "<t>&amp;&#x41;&#99999999;&bogus;</t></is></c></row></sheetData></worksheet>";
    const std::string shared = "<sst><si><t>12</t></si><si><r><t>a</t></r></si></sst>";
    for (size_t cut = 0; cut <= sheet.size(); ++cut) ScanXlsxSheet(sheet.substr(0, cut), shared);
    for (size_t cut = 0; cut <= shared.size(); ++cut) ScanXlsxSheet(sheet, shared.substr(0, cut));
    const std::string_view marks = "<>/\"=&;#xAZ9 ";
    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        std::string bad = sheet;
        for (int n = 0; n < 4; ++n) bad[random() % bad.size()] = marks[random() % marks.size()];
        ScanXlsxSheet(bad, shared);
    }
    // A reference far to the right and a row past the sheet's last.
    const auto far = ScanXlsxSheet(
        "<row r=\"1\"><c r=\"ZZZZZ1\"><v>1</v></c><c r=\"XFD1\"><v>2</v></c></row>"
        "<row r=\"9999999\"><c><v>3</v></c></row>",
        "");
    ASSERT_EQ(far.size(), 1u);
    EXPECT_EQ(far[0].cells.size(), 16384u);
    EXPECT_EQ(far[0].cells.back(), "2");
    EXPECT_EQ(ScanXlsxSheet(sheet, shared)[1].cells[1], "&A?&bogus;");
}

TEST(QuickOrderImport, SheetRowsBecomeNumberedLines) {
    std::vector<TXlsxRow> rows(2);
    rows[0].number = 2;
    rows[0].cells = {"A\t1", "x\ny", "3"};
    rows[1].number = 4;
    rows[1].cells = {"B"};
    EXPECT_EQ(XlsxRowsAsListText(rows), "\nA 1\tx y\t3\n\nB\n");
}

}  // namespace
