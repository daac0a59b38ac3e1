// What a supplier's template file may be: another report program's binary
// file, broken sections, too large, another code page; and how numbers and
// the saved forms of a report come out.
#include <gtest/gtest.h>

#include <QTextDocument>

#include "common/Exceptions.h"
#include "engine/text/CodePages.h"
#include "tests/store/StoreTestSupport.h"
#include "ui/report/ReportData.h"
#include "ui/report/ReportDocument.h"
#include "ui/report/ReportTemplate.h"

namespace fs = std::filesystem;

namespace {

// The message LoadReportTemplate raises, or "" when the template renders.
std::string LoadError(const TStoreFolder& folder, const std::string& bytes, std::string* html = nullptr) {
    // Every call writes the same t.frf, so each case replaces the bytes of the one before it.
    const fs::path path = folder / "t.frf";
    WriteFileBytes(path, bytes);
    try {
        const TReportTemplate loaded = LoadReportTemplate(path);
        // The data holds one value, NAME, and one section, rows, with a single row, so a template
        // with {{NAME}} or {{#rows}}{{X}}{{/rows}} has something to show; "Гвоздь" is the text the
        // encoding test looks for.
        mstch::map data{{"NAME", std::string("Гвоздь")},
                        {"rows", mstch::array{mstch::map{{"X", std::string("1")}}}}};
        TReportDocument report(loaded, data);
        // html is set only when rendering succeeds; after an error it keeps whatever it held
        // before.
        if (html) *html = report.Html();
        return "";
    } catch (const Exception& e) {
        return e.what();
    }
}

}  // namespace

TEST(ReportTemplates, FaultsGiveAMessageOthersRender) {
    TStoreFolder folder;
    std::string deep;
    // Forty openings of one section that are never closed; the case expects the depth message for
    // this input, not the unclosed-section message.
    for (int i = 0; i < 40; ++i) deep += "{{#rows}}";
    struct TCase {
        const char* what;
        std::string bytes;
        // A non-null message only has to appear somewhere in the error text, so the expected line
        // numbers and tag names can be checked without matching the whole message.
        const char* message;  // a part of the message; nullptr: renders
    };
    const TCase cases[] = {
        {"binary report of another program", std::string("FRF\x02\x00\x00\x10\x01", 8) + std::string(300, '\x01'),
         "формате другой программы отчётов"},
        {"section never closed", "<p>{{#rows}}{{X}}</p>", "строка 1: раздел {{#rows}} не закрыт"},
        {"closed but not open", "a\nb\n{{/rows}}", "строка 3: раздел {{/rows}} закрыт, но не открыт"},
        {"crossed sections", "{{#rows}}{{#NAME}}{{/rows}}{{/NAME}}", "закрыт тегом {{/rows}}"},
        {"nested too deep", deep, "вложены глубже"},
        {"too large", std::string(kMaxTemplateBytes + 1, 'x'), "слишком велик"},
        {"unknown tags render as nothing", "<p>{{NOSUCH}}{{NAME}}{{#NONE}}x{{/NONE}}</p>", nullptr},
        {"an opening without closing braces stays text", "<p>{{NAME</p>", nullptr},
        {"comments and other delimiters", "{{! note }}{{=<% %>=}}<%NAME%>", nullptr},
    };
    for (const TCase& c : cases) {
        // When a check fails, the case's description and the full error are printed.
        const std::string error = LoadError(folder, c.bytes);
        if (c.message)
            EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
        else
            EXPECT_EQ(error, "") << c.what;
    }
}

// Lines with valid tags are repeated until the text reaches 10 MiB (10 * 1024 * 1024 bytes), so
// the refusal can rest only on the size.
TEST(ReportTemplates, TenMegabytesOfTextAreRefusedBeforeReading) {
    TStoreFolder folder;
    std::string big;
    while (big.size() < 10 * 1024 * 1024) big += "<p>{{NAME}} строка отчёта</p>\n";
    EXPECT_NE(LoadError(folder, big).find("слишком велик"), std::string::npos);
}

TEST(ReportTemplates, Windows1251AndUtf8TemplatesBothRenderCyrillic) {
    TStoreFolder folder;
    std::string html;
    // The first template is converted to Windows-1251 and has no byte-order mark; the second
    // starts with the UTF-8 byte-order mark. Both must render the same Cyrillic text.
    EXPECT_EQ(LoadError(folder, Utf8ToCp1251("<p>Товар: {{NAME}}</p>"), &html), "");
    EXPECT_NE(html.find("Товар: Гвоздь"), std::string::npos) << html;
    EXPECT_EQ(LoadError(folder, "\xEF\xBB\xBF<p>Товар: {{NAME}}</p>", &html), "");
    EXPECT_NE(html.find("<p>Товар: Гвоздь</p>"), std::string::npos) << html;
}

TEST(ReportTemplates, ValuesAreEscapedUnlessTheTemplateSaysOtherwise) {
    TStoreFolder folder;
    WriteFileBytes(folder / "t.frf", "{{NAME}}|{{{NAME}}}");
    TReportDocument report(LoadReportTemplate(folder / "t.frf"),
                           mstch::map{{"NAME", std::string("<b>&")}});
    // {{NAME}} turns <, > and & into entities, while triple braces insert "<b>&" unchanged.
    EXPECT_EQ(report.Html(), "&lt;b&gt;&amp;|<b>&");
}

TEST(ReportNumbers, GroupsDecimalCommaAndNoNegativeZero) {
    // Worked cases: 999.995 rounds up to 1000,00 and so gains a group separator; -0.001 rounds to
    // zero and prints without a minus sign. Groups are separated by a no-break space (U+00A0) and
    // the decimal mark is a comma.
    const std::pair<double, const char*> cases[] = {
        {0, "0,00"},          {1234.5, "1\u00A0234,50"}, {-0.001, "0,00"},
        {999.995, "1\u00A0000,00"}, {-1234567.891, "-1\u00A0234\u00A0567,89"}, {12, "12,00"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(ReportNumber(value, 2), text) << value;
    // With zero decimals no comma is written, but thousands are still grouped.
    EXPECT_EQ(ReportNumber(1500, 0), "1\u00A0500");
}

TEST(ReportSaving, EveryFormWritesItsOwnKind) {
    TStoreFolder folder;
    TReportDocument report(
        "<h1>Заказ 7</h1><table><tr><td>Код</td><td>Наименование</td></tr>"
        "<tr><td>001</td><td>Болт; М6 \"оцинк.\"</td></tr></table><p>Итого: 5,00</p>",
        "Order.frf");
    // The extension picks the form. In CSV the byte-order mark comes first, lines end in CRLF and
    // cells are split by semicolons; a cell holding ';' or '"' is quoted with its inner quotes
    // doubled, and a heading or paragraph becomes a one-cell line.
    report.Save(folder / "r.csv");
    EXPECT_EQ(ReadFileBytes(folder / "r.csv"),
              "\xEF\xBB\xBFЗаказ 7\r\nКод;Наименование\r\n001;\"Болт; М6 \"\"оцинк.\"\"\"\r\nИтого: 5,00\r\n");
    // The text form uses tabs and LF, with no mark and no quoting, so the same cell is written as
    // it is.
    report.Save(folder / "r.txt");
    EXPECT_EQ(ReadFileBytes(folder / "r.txt"),
              "Заказ 7\nКод\tНаименование\n001\tБолт; М6 \"оцинк.\"\nИтого: 5,00\n");
    report.Save(folder / "r.html");
    EXPECT_EQ(ReadFileBytes(folder / "r.html"), report.Html());
    // ODT is recognised only by its "PK" start (a zip container), and PDF by its "%PDF-" header.
    report.Save(folder / "r.odt");
    EXPECT_EQ(ReadFileBytes(folder / "r.odt").substr(0, 2), "PK");
    report.Save(folder / "r.pdf");
    EXPECT_EQ(ReadFileBytes(folder / "r.pdf").substr(0, 5), "%PDF-");
    // Only the files asked for: no temporary file stays behind.
    int files = 0;
    // The count of five matches the five Save calls, so any temporary file left behind would fail
    // the check.
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.Path())) ++files;
    EXPECT_EQ(files, 5);
}

// The error carries the system's code, compared here with std::errc, and the folder must stay
// empty afterwards, so no partial file is written.
TEST(ReportSaving, MissingFolderRaisesTheSystemsTextAndWritesNothing) {
    TStoreFolder folder;
    TReportDocument report("<p>x</p>");
    try {
        report.Save(folder / "no-such-folder" / "r.pdf");
        FAIL() << "no error";
    } catch (const EOSError& e) {
        EXPECT_EQ(e.Code(), std::errc::no_such_file_or_directory);
    }
    EXPECT_TRUE(fs::is_empty(folder.Path()));
}
