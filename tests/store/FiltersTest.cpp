// Record filters on the order table: the built-in ones, the supplier's, the
// typed text put into them, and filters that do not compile.

#include <gtest/gtest.h>

#include "engine/base/Exception.h"
#include "store/FilterText.h"
#include "tests/store/PriceTestSupport.h"
#include "tests/store/StoreTestSupport.h"

namespace {

// Each %s, in either case, takes the text, minus any character that would close the literal around
// it: '"' inside double quotes, an apostrophe inside apostrophes, ']' inside brackets. Typed "%s"
// is not substituted again. An expression with no %s, or a '%' not before 's', is left as it is.
TEST(FilterText, TypedTextNeverEndsTheLiteral) {
    const struct {
        const char* expression;
        const char* text;
        const char* expected;
    } cases[] = {
        {"UPPER(COUNTRY)=UPPER(\"*%s*\")", "рос", "UPPER(COUNTRY)=UPPER(\"*рос*\")"},
        {"UPPER(COUNTRY)=UPPER(\"*%S*\")", "a\"b", "UPPER(COUNTRY)=UPPER(\"*ab*\")"},
        {"NAME='%s'", "it's", "NAME='its'"},
        {"NAME=[%s]", "a]b[c", "NAME=[ab[c]"},
        {"ID=\"%s\" .OR. ARTICLE=\"%s\"", "%s", "ID=\"%s\" .OR. ARTICLE=\"%s\""},
        {"VAL(ID)=%s", "12", "VAL(ID)=12"},
        {"ORDER>0", "x", "ORDER>0"},
        {"NAME=\"100%\"", "x", "NAME=\"100%\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReplaceFilterText(c.expression, c.text), c.expected)
            << c.expression << " " << c.text;

    // The delimiter is chosen from the text: double quotes, else apostrophes, else brackets. Text
    // holding '"', an apostrophe and brackets together goes in double quotes, with its '"'
    // removed.
    EXPECT_EQ(NameFilterExpression("abc"), "UPPER(NAME)=UPPER(\"*abc*\")");
    EXPECT_EQ(NameFilterExpression("5\" pipe"), "UPPER(NAME)=UPPER('*5\" pipe*')");
    EXPECT_EQ(NameFilterExpression("5\" it's"), "UPPER(NAME)=UPPER([*5\" it's*])");
    EXPECT_EQ(NameFilterExpression("\"'[]"), "UPPER(NAME)=UPPER(\"*'[]*\")");
    // When the text holds ё, the text becomes "е" and NAME has Ё turned into Е inside the
    // comparison, so either spelling matches.
    EXPECT_EQ(NameFilterExpression("ёлка"), "STRTRAN(UPPER(NAME),\"Ё\",\"Е\")=UPPER(\"*елка*\")");
    // Blanks around the code are dropped, and AT(...)=1 on the left-trimmed ID means the code must
    // start with the text. A blank text gives no expression.
    EXPECT_EQ(CodeFilterExpression(" 12\" "), "AT(UPPER('12\"'),UPPER(LTRIM(ID)))=1");
    EXPECT_EQ(CodeFilterExpression("  "), "");
}

class Filters : public ::testing::Test {
protected:
    // Every test starts with 60 demo rows opened as client 1's order and totals counted.
    Filters() : f_(DemoInstallation(60)) {
        TDM& dm = f_.Create();
        dm.SetMainWindow(&window_);
        dm.SetCurrentClient(1);
        OpenPriceAsOrder(dm);
        dm.Recount(true, true);
    }
    TDM& DM() { return f_.DM(); }
    // The visible rows, counted by walking.
    int Rows() {
        int n = 0;
        for (DM().hdsOrder.First(); !DM().hdsOrder.Eof(); DM().hdsOrder.Next()) ++n;
        return n;
    }
    // With no supplier filters left, IDs 2 and 3 fall back to the built-in name and code filters.
    void RemoveSupplierFilters() {
        while (!DM().hdsFilters.IsEmpty()) DM().hdsFilters.Delete();
    }

    TStoreFixture f_;
    TRecordingWindow window_;
};

TEST_F(Filters, BuiltInFilters) {
    RemoveSupplierFilters();
    // Rows whose names hold the text in any letter case.
    TDbfDataSet& order = DM().hdsOrder;
    order.First();
    order.Edit();
    order.FieldByName("NAME").SetAsString("Гайка ABCдеф");
    order.Post();
    order.Next();
    order.Edit();
    order.FieldByName("NAME").SetAsString("болт abc");
    order.FieldByName("ORDER").SetAsInteger(3);
    order.Post();
    const double sum = DM().OrderSumTotal();

    // Both edited names hold "abc" in some letter case, so two rows show; the window is told the
    // filter index and a count text.
    DM().SetFilter(2, "aBc");
    EXPECT_EQ(Rows(), 2);
    EXPECT_EQ(DM().RecordCountTotal(), 2);
    EXPECT_EQ(window_.Last("SelectFilter:"), "2");
    EXPECT_EQ(window_.Last("RecordCount:"), "2 позиции");
    DM().SetFilter(2, "гАЙК");
    EXPECT_EQ(Rows(), 1);

    // Filter 1 keeps only rows with a positive ORDER, as the walk checks row by row.
    DM().SetFilter(1, "");
    int ordered = 0;
    for (order.First(); !order.Eof(); order.Next()) {
        EXPECT_GT(order.FieldByName("ORDER").AsInteger(), 0);
        ++ordered;
    }
    EXPECT_EQ(DM().RecordCountTotal(), ordered);

    DM().SetFilter(0, "");
    // The window's list shows the built-in filter applied.
    EXPECT_EQ(window_.Last("SelectFilter:"), "0");
    // Back on filter 0 all 60 rows show, and the order sum is the same as before any filter, so
    // filtering never changes it.
    EXPECT_EQ(Rows(), 60);
    EXPECT_EQ(DM().RecordCountTotal(), 60);
    EXPECT_DOUBLE_EQ(DM().OrderSumTotal(), sum);

    // Without the supplier's filter 3 the built-in one keeps the rows whose
    // code starts with the text, in any letter case; blanks around it do not
    // count, and an empty text shows every row.
    order.First();
    order.Edit();
    order.FieldByName("ID").SetAsString("ab-7");
    order.Post();
    const struct {
        const char* text;
        int rows;
    } codes[] = {{"0000000001", 10}, {" 0000000006 ", 1}, {"AB", 1}, {"b", 0}, {"", 60}};
    for (const auto& c : codes) {
        DM().SetFilter(3, c.text);
        EXPECT_EQ(window_.Last("SelectFilter:"), "3");
        EXPECT_EQ(Rows(), c.rows) << c.text;
        EXPECT_EQ(DM().RecordCountTotal(), c.rows) << c.text;
    }
    EXPECT_DOUBLE_EQ(DM().OrderSumTotal(), sum);
}

// Russian writers put "е" for "ё": the name filter takes either for the other.
TEST_F(Filters, NameFilterTakesYoAndYeAlike) {
    RemoveSupplierFilters();
    TDbfDataSet& order = DM().hdsOrder;
    order.First();
    order.Edit();
    order.FieldByName("NAME").SetAsString("Ёжик массажный");
    order.Post();
    order.Next();
    order.Edit();
    order.FieldByName("NAME").SetAsString("ЩЁТКА-ЕЖИК");
    order.Post();
    // Every spelling with ё or е, in any case, matches both names.
    for (const char* text : {"ежик", "ёжик", "ЁЖИК", "Ежик"}) {
        DM().SetFilter(2, text);
        EXPECT_EQ(Rows(), 2) << text;
    }
    DM().SetFilter(2, "щетка-ёж");
    EXPECT_EQ(Rows(), 1);
    // "ёжики" is longer than any match in either name, so nothing is left.
    DM().SetFilter(2, "ёжики");
    EXPECT_EQ(Rows(), 0);
}

TEST_F(Filters, TypedQuotesBracketsAndPercentAreText) {
    RemoveSupplierFilters();
    DM().hdsOrder.First();
    DM().hdsOrder.Edit();
    DM().hdsOrder.FieldByName("NAME").SetAsString("Труба 1/2\" [сталь] 100%");
    DM().hdsOrder.Post();
    f_.Port().Clear();
    // Each text appears in the edited name, so at least that row must stay, and the filter must
    // not throw.
    for (const char* text : {"\"", "1/2\"", "[", "]", "[сталь]", "%", "100%"}) {
        EXPECT_NO_THROW(DM().SetFilter(2, text)) << text;
        EXPECT_GE(DM().RecordCountTotal(), 1) << text;
    }
    // None of these appear in the name, so no row matches, yet none of them breaks the expression
    // either.
    for (const char* text : {"'", "%s", "\"'[]", "(", ")"}) {
        EXPECT_NO_THROW(DM().SetFilter(2, text)) << text;
        EXPECT_EQ(DM().RecordCountTotal(), 0) << text;
    }
    EXPECT_TRUE(f_.Port().Boxes().empty());
}

TEST_F(Filters, SupplierFilters) {
    window_.calls.clear();
    // FillFilters clears the window's list first and then adds one name for each supplier filter;
    // the demo set has two.
    DM().FillFilters();
    EXPECT_EQ(window_.calls.front(), "ClearFilterList:");
    EXPECT_EQ(window_.Count("AddFilterName:"), 2u);
    EXPECT_EQ(window_.Last("AddFilterName:"), "По стране");
    EXPECT_EQ(DM().RecordCountTotal(), 60);

    // A supplier's ID 2 replaces the built-in name filter.
    DM().hdsFilters.Append();
    DM().hdsFilters.FieldByName("ID").SetAsInteger(2);
    DM().hdsFilters.FieldByName("NAME").SetAsString("По стране");
    DM().hdsFilters.FieldByName("EXPRESSION").SetAsString("UPPER(COUNTRY)=UPPER(\"*%s*\")");
    DM().hdsFilters.Post();
    DM().hdsOrder.First();
    DM().hdsOrder.Edit();
    DM().hdsOrder.FieldByName("COUNTRY").SetAsString("Занзибар");
    DM().hdsOrder.Post();
    DM().SetFilter(2, "занз");
    EXPECT_EQ(window_.Last("SelectFilter:"), "2");
    EXPECT_EQ(DM().hdsOrder.Filter(), "UPPER(COUNTRY)=UPPER(\"*занз*\")");
    EXPECT_EQ(DM().RecordCountTotal(), 1);

    // A supplier filter that does not compile: the engine's message once,
    // and the filter in force stays.
    DM().hdsFilters.Append();
    DM().hdsFilters.FieldByName("ID").SetAsInteger(3);
    DM().hdsFilters.FieldByName("NAME").SetAsString("По коду");
    DM().hdsFilters.FieldByName("EXPRESSION").SetAsString("ID=%s +");
    DM().hdsFilters.Post();
    // The engine's exception goes out, but the filter in force stays "занз" and still filtered.
    EXPECT_THROW(DM().SetFilter(3, "1"), Exception);
    EXPECT_EQ(DM().hdsOrder.Filter(), "UPPER(COUNTRY)=UPPER(\"*занз*\")");
    EXPECT_TRUE(DM().hdsOrder.Filtered());
    EXPECT_EQ(Rows(), 1);
    // Another try of the same broken filter throws nothing and changes nothing, so its message is
    // shown once.
    EXPECT_NO_THROW(DM().SetFilter(3, "12"));
    EXPECT_EQ(Rows(), 1);
    // Filling the list again makes its errors worth showing again.
    DM().FillFilters();
    EXPECT_THROW(DM().SetFilter(3, "1"), Exception);
}

TEST_F(Filters, AppliesWhileTheOrderIsClosed) {
    // With the order closed and totals reset, SetFilter still stores the expression, and the count
    // stays 0.
    DM().hdsOrder.Close();
    DM().ResetTotals();
    RemoveSupplierFilters();
    DM().SetFilter(1, "");
    EXPECT_EQ(DM().hdsOrder.Filter(), "ORDER>0");
    EXPECT_EQ(DM().RecordCountTotal(), 0);
}

}  // namespace
