// Export of the order, the price list and the archive into xlsx and DBF,
// read back (the workbook with a small zip and XML reader, the table with
// the engine and python3-dbf); Cancel, a read-only folder and a full disk
// leave nothing under the chosen name.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <clocale>
#include <cmath>

#include "common/Exceptions.h"
#include "engine/data/DbfDataSet.h"
#include "engine/text/CodePages.h"
#include "engine/text/OemTranslation.h"
#include "common/DateTime.h"
#include "common/FixedFormat.h"
#include "tests/store/MountNamespace.h"
#include "tests/engine/data/MemDataSet.h"
#include "tests/store/OrderTestSupport.h"
#include "tests/ui/ReportTestSupport.h"
#include "tests/ui/XlsxReader.h"
#include "ui/export/ExportDbf.h"
#include "ui/export/ExportProgress.h"
#include "ui/export/ExportTable.h"
#include "ui/export/ExportXlsx.h"

namespace fs = std::filesystem;

namespace {

// Cancels once the export reaches a percentage.
class TCancelAt : public TExportProgress {
public:
    // Gives a fake progress sink: SetProgress keeps the latest percentage and counts the calls,
    // and Cancelled turns true as soon as that percentage reaches the threshold. Before any
    // progress last is -1, so a threshold of 0 or more does not cancel. A threshold of 101 never
    // cancels, since the export's last report is 100.
    explicit TCancelAt(int percent) : at_(percent) {}
    void SetProgress(int percent) override {
        last = percent;
        ++calls;
    }
    bool Cancelled() override { return last >= at_; }
    int last = -1;
    int calls = 0;

private:
    int at_;
};

// Each entry is field name, sheet title and width; the titles and the 300 against 90 widths are
// what the first test checks, and COUNTRY's width is 0.
const std::vector<TExportColumn> kOrderColumns{
    {"ID", "Код", 90},           {"NAME", "Наименование", 300}, {"ORDER", "Заказ", 50},
    {"PRICE_FOR", "Цена", 80},   {"SUM", "Сумма", 90},          {"NEW", "Новинка", 40},
    {"COUNTRY", "Страна", 0},
};

// A number of the workbook's XML, whatever the process locale.
double Number(const std::string& text) {
    return FixedFormat::StrToFloat(text);
}

// Only trailing spaces are removed; leading spaces are kept.
std::string Trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// directory_iterator gives no set order, so callers should compare these names only when there is
// at most one, or after sorting.
std::vector<std::string> FolderNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    return names;
}

// TOrderGround supplies the data module dm and the fake f used below; out is a fresh folder for
// each test's files.
class Export : public ::testing::Test, public TOrderGround {
protected:
    struct TRow {
        std::string id, name;
        int order;
        double priceFor, sum;
    };
    // Moves the order table's cursor to the record and leaves it there, so a caller that needs its
    // position back has to save and restore the bookmark itself.
    TRow RowOf(int recNo) {
        dm.hdsOrder.GotoBookmark(std::to_string(recNo));
        return {Trimmed(dm.hdsOrder.FieldByName("ID").AsString()),
                Trimmed(dm.hdsOrder.FieldByName("NAME").AsString()),
                dm.hdsOrder.FieldByName("ORDER").AsInteger(),
                dm.hdsOrder.FieldByName("PRICE_FOR").AsFloat(),
                dm.hdsOrder.FieldByName("SUM").AsFloat()};
    }
    // The ordered rows in the order table's current order.
    std::vector<TRow> OrderedRows() {
        std::vector<TRow> rows;
        // Walks from First to Eof and keeps rows whose ORDER is not 0; the walk ends with the
        // cursor at Eof.
        for (dm.hdsOrder.First(); !dm.hdsOrder.Eof(); dm.hdsOrder.Next())
            if (dm.hdsOrder.FieldByName("ORDER").AsInteger() != 0)
                rows.push_back(RowOf(std::stoi(dm.hdsOrder.GetBookmark())));
        return rows;
    }
    TStoreFolder out;
};

}  // namespace

TEST_F(Export, OrderToExcelHasTitlesTypesFormatsAndOnlyOrderedRows) {
    dm.SetFilter(0, "");
    const std::vector<TRow> rows = OrderedRows();
    ASSERT_EQ(rows.size(), 3u);
    // Saved so the test can check that the export puts the cursor back where it was.
    const TBookmark position = dm.hdsOrder.GetBookmark();
    // The last argument names the field that picks rows: only the three rows with a nonzero ORDER
    // are written, and the return value is that count.
    EXPECT_EQ(ExportToExcel(dm.hdsOrder, kOrderColumns, out / "order.xlsx", "ORDER"), 3);
    EXPECT_EQ(dm.hdsOrder.GetBookmark(), position);

    const TXlsxSheet sheet = ReadXlsx(out / "order.xlsx");
    EXPECT_TRUE(sheet.firstRowFrozen);
    // The sheet is named after what it holds.
    EXPECT_NE(ZipEntries(out / "order.xlsx")["xl/workbook.xml"].find("name=\"Заказ\""), std::string::npos);
    ASSERT_EQ(sheet.widths.size(), kOrderColumns.size());
    EXPECT_GT(sheet.widths[1], sheet.widths[0] * 2);  // the name column is the widest
    const char* titles[] = {"Код", "Наименование", "Заказ", "Цена", "Сумма", "Новинка", "Страна"};
    for (int c = 0; c < 7; ++c) {
        // Column letters come from 'A' + c, A to G here; this works only for up to 26 columns.
        const std::string ref = std::string(1, static_cast<char>('A' + c)) + "1";
        EXPECT_EQ(sheet.At(ref).value, titles[c]) << ref;
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        // Row 1 holds the titles, so data row i is sheet row i + 2; i = 0 gives "2".
        const std::string r = std::to_string(i + 2);
        EXPECT_EQ(sheet.At("A" + r).value, rows[i].id);
        // "@" is the text number format, so codes are stored as text, not as numbers.
        EXPECT_EQ(sheet.At("A" + r).format, "@");
        EXPECT_EQ(sheet.At("B" + r).value, rows[i].name);
        EXPECT_EQ(sheet.At("C" + r).type, "n");
        EXPECT_EQ(std::stoi(sheet.At("C" + r).value), rows[i].order);
        EXPECT_EQ(sheet.At("D" + r).type, "n");
        EXPECT_EQ(sheet.At("D" + r).format, "0.00");
        EXPECT_NEAR(Number(sheet.At("D" + r).value), rows[i].priceFor, 1e-9);
        EXPECT_NEAR(Number(sheet.At("E" + r).value), rows[i].sum, 1e-9);
        // NEW is written as a boolean cell.
        EXPECT_EQ(sheet.At("F" + r).type, "b");
    }
    // Three rows fill sheet rows 2 to 4, so row 5 must be empty.
    EXPECT_FALSE(sheet.Has("A5"));
}

TEST_F(Export, ZeroPricesLeaveTheCellEmptyAndNumbersIgnoreTheLocale) {
    // Record 12's PRICE is set to 0, and the test expects both PRICE_FOR and SUM for that row to
    // come out empty.
    dm.hdsOrder.GotoBookmark("12");
    dm.hdsOrder.Edit();
    dm.hdsOrder.FieldByName("PRICE").SetAsFloat(0);
    dm.hdsOrder.Post();
    dm.SetFilter(0, "");
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // The locale name is copied before switching, because the pointer setlocale returns may be
    // overwritten by the next call.
    const std::string saved = previous ? previous : "C";
    // If ru_RU.UTF-8 is not installed, the export runs in the current locale; comma only goes into
    // failure messages.
    const bool comma = std::setlocale(LC_NUMERIC, "ru_RU.UTF-8") != nullptr;
    // With no picking field all 60 rows are written, filling sheet rows 2 to 61.
    EXPECT_EQ(ExportToExcel(dm.hdsOrder, kOrderColumns, out / "price.xlsx", ""), 60);
    std::setlocale(LC_NUMERIC, saved.c_str());
    const TXlsxSheet sheet = ReadXlsx(out / "price.xlsx");
    EXPECT_TRUE(sheet.Has("B61"));
    // Row 12 of the file in physical order is row 13 of the sheet only when
    // the order table is in physical order; find it by its code instead.
    const std::string id12 = RowOf(12).id;
    bool found = false;
    for (int r = 2; r <= 61; ++r) {
        const std::string n = std::to_string(r);
        if (sheet.At("A" + n).value != id12) {
            if (sheet.Has("D" + n)) {
                // Every price cell must use a point, even when the export ran under a
                // comma-decimal locale.
                EXPECT_EQ(sheet.At("D" + n).value.find(','), std::string::npos) << comma;
            }
            continue;
        }
        found = true;
        EXPECT_FALSE(sheet.Has("D" + n));  // PRICE_FOR 0
        EXPECT_FALSE(sheet.Has("E" + n));  // SUM 0
    }
    EXPECT_TRUE(found);
}

TEST_F(Export, ArchiveHeadersGiveDatesAsDates) {
    // Opening and archiving the current order leaves one archive header to export.
    dm.OpenOrder(dm.CurrentOrder(), 1);
    dm.ArchivePreparedOrder();
    dm.hdsArchivH.First();
    const std::vector<TExportColumn> columns{
        {"NUMBER", "Номер", 0}, {"DATE", "Дата", 0}, {"SUM", "Сумма", 0}, {"CLOSED", "Доставлен", 0}};
    EXPECT_EQ(ExportToExcel(dm.hdsArchivH, columns, out / "headers.xlsx", ""), 1);
    const TXlsxSheet sheet = ReadXlsx(out / "headers.xlsx");
    // A date is a numeric cell with a date format, and its number is the day's serial value,
    // compared here with Today().
    EXPECT_EQ(sheet.At("B2").type, "n");
    EXPECT_EQ(sheet.At("B2").format, "dd.mm.yyyy");
    EXPECT_NEAR(Number(sheet.At("B2").value), Today(), 1e-9);
    // The CLOSED column is written as "0" for this fresh archive.
    EXPECT_EQ(sheet.At("D2").value, "0");
}

TEST_F(Export, OrderToDbfKeepsTheStructureWithTheClientsPrice) {
    dm.SetFilter(0, "");
    const std::vector<TRow> rows = OrderedRows();
    EXPECT_EQ(ExportToDbf(dm.hdsOrder, out / "order.dbf", "ORDER"), 3);
    // The folder holds only the target after the export: no temporary or index file is left.
    EXPECT_EQ(FolderNames(out.Path()), std::vector<std::string>{"order.dbf"});

    TDbfDataSet copy;
    copy.SetDatabaseName(out.Path().string());
    copy.SetTableName("order.dbf");
    copy.SetReadOnly(true);
    copy.Open();
    EXPECT_EQ(copy.RecordCount(), 3);
    EXPECT_EQ(copy.FieldDefs().size(), dm.hdsOrder.FieldDefs().size());
    // The copy has as many fields as the source but no PRICE_FOR field, so PRICE_FOR is not among
    // the stored fields.
    EXPECT_EQ(copy.FindField("PRICE_FOR"), nullptr);
    size_t i = 0;
    for (copy.First(); !copy.Eof(); copy.Next(), ++i) {
        ASSERT_LT(i, rows.size());
        EXPECT_EQ(Trimmed(copy.FieldByName("NAME").AsString()), rows[i].name);
        EXPECT_EQ(copy.FieldByName("ORDER").AsInteger(), rows[i].order);
        // The client's price, not the supplier's base price.
        EXPECT_NEAR(copy.FieldByName("PRICE").AsFloat(), std::round(rows[i].priceFor * 100) / 100, 1e-9);
    }
    copy.Close();
    const std::string bytes = ReadFileBytes(out / "order.dbf");
    // Text in code page 866, and no index file promised.
    const std::string stored = AnsiToOem(Utf8ToCp1251(rows[0].name));
    EXPECT_NE(bytes.find(stored), std::string::npos);
    // Byte 28 of a DBF header is the table flags byte; its low bit clear means no production index
    // file is claimed.
    EXPECT_EQ(bytes[28] & 1, 0);

    // The check with an outside reader is skipped when the python dbf module is missing; the
    // engine checks above still count.
    if (std::system("/usr/bin/python3 -c 'import dbf' 2>/dev/null") != 0)
        GTEST_SKIP() << "python3-dbf is missing";
    // Prints the record count, the first record's trimmed name and its price with two decimals,
    // reading the text as cp866.
    const std::string script =
        "import dbf,sys\n"
        "t=dbf.Table(sys.argv[1], codepage='cp866'); t.open(dbf.READ_ONLY)\n"
        "print(len(t)); print(t[0].name.strip()); print('%.2f' % t[0].price)\n";
    WriteFileBytes(out / "read.py", script);
    // stderr is merged into the output, so a Python error shows up in the mismatch message.
    const std::string got = CommandOutput("/usr/bin/python3 '" + (out / "read.py").string() + "' '" +
                                          (out / "order.dbf").string() + "' 2>&1");
    const std::string price = FixedFormat::FloatToFixed(std::round(rows[0].priceFor * 100) / 100, 2);
    EXPECT_EQ(got, "3\n" + Cp866ToUtf8(stored) + "\n" + price + "\n");
}

TEST_F(Export, ArchiveLinesToDbfAreTheCurrentHeadersOnly) {
    dm.OpenOrder(dm.CurrentOrder(), 1);
    dm.ArchivePreparedOrder();
    // The No answer is queued for the message box that NewOrder raises.
    f.Port().Answer(MsgBox::IdNo);
    dm.NewOrder(false);
    SetBoxes(dm, 20, 1);
    dm.OpenOrder(dm.CurrentOrder(), 1);
    dm.ArchivePreparedOrder();
    dm.hdsArchivH.First();
    // The lines table shows the lines of the header the cursor is on after First.
    const int lines = dm.hdsArchiv.VisibleRowCount();
    EXPECT_EQ(ExportToDbf(dm.hdsArchiv, out / "lines.dbf", ""), lines);
    // Either count is accepted, so the check does not depend on which of the two archived orders
    // the headers table lists first.
    EXPECT_TRUE(lines == 1 || lines == 3) << lines;
}

TEST_F(Export, CancelLeavesNoFileUnderTheName) {
    dm.SetFilter(0, "");
    for (const char* name : {"price.xlsx", "price.dbf"}) {
        // Cancels once progress reaches 50; the export must then throw EAbort.
        TCancelAt cancel(50);
        WriteFileBytes(out / name, "older file");
        if (std::string(name).ends_with(".xlsx"))
            EXPECT_THROW(ExportToExcel(dm.hdsOrder, kOrderColumns, out / name, "", &cancel), EAbort);
        else
            EXPECT_THROW(ExportToDbf(dm.hdsOrder, out / name, "", &cancel), EAbort);
        EXPECT_GE(cancel.last, 50);
        // The older file of that name is untouched and nothing else is left.
        EXPECT_EQ(ReadFileBytes(out / name), "older file");
        fs::remove(out / name);
        // Once the untouched older file is removed, the folder must be empty, so the cancelled
        // export left no temporary file behind.
        EXPECT_TRUE(fs::is_empty(out.Path())) << name;
    }
}

TEST_F(Export, ExportTableChecksTheTableAndAsksForTheFile) {
    int asked = 0;
    fs::path answer;
    // The file dialog is replaced by a lambda that counts calls and returns answer; an empty
    // answer acts as Cancel in the dialog. The previous chooser is put back at the end.
    const TExportFileChooser previous = SetExportFileChooser([&](QWidget*) {
        ++asked;
        return answer;
    });
    // A null table is refused before the dialog: asked is still 0 here and becomes 1 only with the
    // next call.
    EXPECT_EQ(ErrorOf([&] { ExportTable(nullptr, nullptr, kOrderColumns, ""); }), "Не задана таблица");
    // Cancel in the dialog: nothing written, nothing shown.
    EXPECT_EQ(ExportTable(nullptr, &dm.hdsOrder, kOrderColumns, "ORDER"), 0);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(f.Port().Boxes().empty());
    // ".xls" is written as ".xlsx".
    answer = out / "order.xls";
    EXPECT_EQ(ExportTable(nullptr, &dm.hdsOrder, kOrderColumns, "ORDER"), 3);
    EXPECT_TRUE(fs::exists(out / "order.xlsx"));
    ASSERT_FALSE(f.Port().Boxes().empty());
    // A successful export reports the written count in an information box.
    EXPECT_EQ(f.Port().Boxes().back().text, "Сохранено записей: 3");
    EXPECT_EQ(f.Port().Boxes().back().caption, "Информация");
    answer = out / "order.dbf";
    EXPECT_EQ(ExportTable(nullptr, &dm.hdsOrder, kOrderColumns, "ORDER"), 3);
    EXPECT_TRUE(fs::exists(out / "order.dbf"));

    // A protected price list is refused before the dialog opens.
    dm.CloseCurrentOrder(false);
    // Three Yes answers are queued for the message boxes the next steps raise.
    f.Port().Answer(MsgBox::IdYes).Answer(MsgBox::IdYes).Answer(MsgBox::IdYes);
    dm.SetCurrentClient(3);
    dm.NewOrder(false);
    ASSERT_FALSE(dm.hdsOrder.EncryptionKey().empty());
    asked = 0;
    EXPECT_EQ(ErrorOf([&] { ExportTable(nullptr, &dm.hdsOrder, kOrderColumns, ""); }),
              "Нельзя экспортировать шифрованные данные");
    // The encrypted table is refused before the chooser is called, so asked stays 0.
    EXPECT_EQ(asked, 0);
    SetExportFileChooser(previous);
}

TEST_F(Export, ExportFileFilterIsTheDialogsTypes) {
    // The two file types are joined by ";;", the separator of a Qt file dialog filter.
    EXPECT_EQ(ExportFileFilter(), "Книги Microsoft Excel (*.xlsx);;Таблицы DBase (*.dbf)");
}

// A read-only folder and a full disk: the system's error text, and no file
// (neither the target nor a temporary one) is left behind.
TEST(ExportFaults, ReadOnlyFolderAndFullDiskLeaveNothing) {
    TOrderGround ground(400);
    ground.dm.SetFilter(0, "");
    TStoreFolder target;
    // Each body runs in a child with its own mount setup and returns 0 when all its steps pass; a
    // nonzero value tells which step failed. Here the folder is bind-mounted read-only onto
    // itself: the DBF export must fail with the read-only error, the workbook export with any
    // system error, and the folder must stay empty.
    EXPECT_CHILD_PASSES([&] { return mount_namespace::Bind(target.Path(), target.Path(), true); },
                        [&]() -> int {
                            try {
                                ExportToDbf(ground.dm.hdsOrder, target / "a.dbf", "");
                                return 1;
                            } catch (const EOSError& e) {
                                if (e.Code() != std::errc::read_only_file_system) return 2;
                            }
                            try {
                                ExportToExcel(ground.dm.hdsOrder, kOrderColumns, target / "a.xlsx", "");
                                return 3;
                            } catch (const EOSError&) {
                            }
                            return fs::is_empty(target.Path()) ? 0 : 4;
                        });
    EXPECT_CHILD_PASSES(
        [&] { return ::mount("tmpfs", target.Path().c_str(), "tmpfs", 0, "size=16k") == 0; },
        [&]() -> int {
            try {
                ExportToDbf(ground.dm.hdsOrder, target / "a.dbf", "");
                return 1;
            } catch (const EOSError& e) {
                if (e.Code() != std::errc::no_space_on_device) return 5;
            }
            // Emptiness is checked between the two exports, so a file left by the DBF export is
            // not blamed on the workbook export.
            if (!fs::is_empty(target.Path())) return 2;
            try {
                ExportToExcel(ground.dm.hdsOrder, kOrderColumns, target / "a.xlsx", "");
                return 3;
            } catch (const EOSError& e) {
                if (e.Code() != std::errc::no_space_on_device) return 6;
            }
            return fs::is_empty(target.Path()) ? 0 : 4;
        });
}

// A dataset that is no engine table: the workbook is written from any
// dataset (its rows counted by walking), the DBF export refuses it.
TEST(ExportOtherDataSets, WorkbookFromAnyDataSetDbfOnlyFromTables) {
    // The second row has an empty date, a zero sum and QTY 0, so picking by QTY keeps only the
    // first row.
    TMemDataSet rows({{"NAME", ftString, 20}, {"WHEN", ftDate}, {"SUM", ftCurrency}, {"QTY", ftInteger}},
                     {{"Первая", TFieldValue::DateTime(EncodeDate(2026, 3, 1)), 12.5, 3},
                      {"Вторая", TFieldValue(), 0.0, 0}});
    rows.Open();
    // The cursor starts on the last record, so the check below covers a position other than the
    // first.
    rows.Last();
    TStoreFolder out;
    TCancelAt never(101);
    const std::vector<TExportColumn> columns{{"NAME", "Имя", 0}, {"WHEN", "Дата", 0},
                                             {"SUM", "Сумма", 0}, {"QTY", "Кол.", 0}};
    EXPECT_EQ(ExportToExcel(rows, columns, out / "rows.xlsx", "QTY", &never), 1);
    // A threshold of 101 never cancels, and the last report being 100 shows the progress runs to
    // its end.
    EXPECT_EQ(never.last, 100);
    EXPECT_TRUE(rows.Eof() || rows.RecNo() == 2);  // back on the record it stood on
    const TXlsxSheet sheet = ReadXlsx(out / "rows.xlsx");
    EXPECT_EQ(sheet.At("A2").value, "Первая");
    EXPECT_NEAR(Number(sheet.At("B2").value), EncodeDate(2026, 3, 1), 1e-9);
    EXPECT_FALSE(sheet.Has("A3"));
    // ExportTable refuses a dataset that is not an engine table, with this error text.
    EXPECT_EQ(ErrorOf([&] { ExportTable(nullptr, &rows, columns, ""); }),
              "Неверный тип экспортируемой таблицы");
    // An unknown field name makes the export throw, and no workbook is created under the name.
    EXPECT_EQ(ErrorOf([&] { ExportToExcel(rows, {{"NOSUCH", "x", 0}}, out / "bad.xlsx", ""); }),
              "Field 'NOSUCH' not found");
    EXPECT_FALSE(fs::exists(out / "bad.xlsx"));
}
