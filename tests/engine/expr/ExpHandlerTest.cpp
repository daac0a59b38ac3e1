// The handler's forms: key variants and key shapes for the index layer,
// filters, rendering, compare settings, OEM tables, other record buffers.

#include "engine/text/OemTranslation.h"
#include "tests/engine/expr/ExpTestSupport.h"

namespace {

using ExpHandlerTest = ExpTest;

// For each result type, EvaluateKey sets the matching member of the key and leaves the others at
// zero or empty. A text result keeps the field's trailing blanks. A blank date, or CTOD(''), gives
// date 0. An empty expression gives kind Empty.
TEST_F(ExpHandlerTest, KeyVariantByResultType) {
    struct Case {
        const char* expression;
        TKeyVariant::Kind kind;
        std::string text;
        double number;
        int32_t date;
        bool boolean;
    };
    using K = TKeyVariant::Kind;
    const Case cases[] = {
        {"NAME", K::Text, "Bolt M8   ", 0, 0, false},
        {"PRICE", K::Number, "", 12.5, 0, false},
        {"SHIPPED", K::Date, "", 0, Shipped(), false},
        {"BLANKD", K::Date, "", 0, 0, false},
        {"CTOD('')", K::Date, "", 0, 0, false},
        {"AVAIL", K::Boolean, "", 0, 0, true},
        {"CODE", K::Empty, "", 0, 0, false},  // raw bytes make no key
        {"", K::Empty, "", 0, 0, false},
    };
    // One key is reused, and its text is set to "stale" before every call. This proves that
    // EvaluateKey clears the text for non-text results instead of leaving the old value behind.
    TKeyVariant key;
    for (const Case& c : cases) {
        TExpHandler handler(link_.get(), c.expression);
        key.text = "stale";
        handler.EvaluateKey(key);
        EXPECT_EQ(key.kind, c.kind) << c.expression;
        EXPECT_EQ(key.text, c.text) << c.expression;
        EXPECT_EQ(key.number, c.number) << c.expression;
        EXPECT_EQ(key.date, c.date) << c.expression;
        EXPECT_EQ(key.boolean, c.boolean) << c.expression;
    }
}

// A numeric result of the Integer subtype still gives an Empty key, even though its value is 5.
TEST_F(ExpHandlerTest, IntegerResultsMakeNoKey) {
    double value = 5;
    class IntVar : public TUserDefFieldVar {
    public:
        // The variable reads through the pointer each time it is evaluated, so changing value
        // would change the next result.
        explicit IntVar(double* v) : TUserDefFieldVar("COUNT_I"), v_(v) {}
        TExpValue Evaluate(TExpContext&, std::string&) override {
            return TExpValue::Numeric(*v_, TExpType::Integer);
        }
        double* v_;
    };
    link_->AddVariable(std::make_shared<IntVar>(&value));
    TExpHandler handler(link_.get(), "COUNT_I");
    TKeyVariant key;
    handler.EvaluateKey(key);
    EXPECT_EQ(key.kind, TKeyVariant::Kind::Empty);
}

// KeyShape gives the type and length the index layer needs. UPPER keeps the field's width of 100.
// Two width-8 STR calls join to 16. A numeric field gives its own width. A date gives 8. A
// comparison gives 'C' of length 1, and an empty expression gives 'C' of 10.
TEST_F(ExpHandlerTest, KeyShapeGivesTypeAndLength) {
    // Each field spec reads name;type;width;decimals.
    TFakeTable wide("ITEMS", {"NAME;C;100;0", "CLIENTS_ID;N;8;0", "ARCHIV_ID;N;8;0"});
    wide.Append({"x", "7", "12"});
    TExpUserLink link(&wide);
    const struct {
        const char* expression;
        char type;
        int length;
    } cases[] = {
        {"UPPER(NAME)", 'C', 100},  {"str(clients_id,8)+str(archiv_id,8)", 'C', 16},
        {"CLIENTS_ID", 'N', 8},     {"CTOD('01.01.2000')", 'D', 8},
        {"CLIENTS_ID > 0", 'C', 1}, {"", 'C', 10},
    };
    for (const auto& c : cases) {
        TExpHandler handler(&link, c.expression);
        const TExpKeyShape shape = handler.KeyShape();
        EXPECT_EQ(shape.type, c.type) << c.expression;
        EXPECT_EQ(shape.length, c.length) << c.expression;
    }
}

// EvaluateBoolean is true only for a logical .T.; a nonzero number gives false. EvaluateNumber
// still reads that number, but throws EDbfExpression on a text result.
TEST_F(ExpHandlerTest, FiltersAnswerTrueOnlyForBooleanTrue) {
    TExpHandler order(link_.get(), "ORDER>0");
    EXPECT_TRUE(order.EvaluateBoolean());
    EXPECT_EQ(order.ResultType(), TExpType::Boolean);
    TExpHandler plain(link_.get(), "ORDER");
    EXPECT_FALSE(plain.EvaluateBoolean());
    EXPECT_EQ(plain.ResultType(), TExpType::Number);  // the dataset refuses such a filter
    EXPECT_DOUBLE_EQ(plain.EvaluateNumber(), 3);
    TExpHandler text(link_.get(), "NAME");
    EXPECT_THROW(text.EvaluateNumber(), EDbfExpression);
}

TEST_F(ExpHandlerTest, EvaluatesAgainstOtherRecordsOfTheSameLayout) {
    // Only the first record matches: 'Nut M8' has ORDER 0, and 'Washer' has no M8.
    table_.Append({"Nut M8", "1.00", "0"});
    table_.Append({"Washer", "0.10", "5"});
    TExpHandler filter(link_.get(), "UPPER(NAME) = UPPER('*m8*') .AND. ORDER > 0");
    int visible = 0;
    for (int r = 1; r <= table_.RecordCount(); ++r) {
        table_.Go(r);
        visible += filter.EvaluateBoolean() ? 1 : 0;
    }
    EXPECT_EQ(visible, 1);

    // A scratch buffer with the same fields, as master/detail lookups use.
    TFakeTable scratch("PRICE", {"NAME;C;10;0", "PRICE;N;15;2", "ORDER;N;6;0"});
    scratch.Append({"Bolt M8", "1", "2"});
    // The overload that takes a table evaluates against that table's current record, while the
    // handler stays bound to the original link.
    EXPECT_TRUE(filter.EvaluateBoolean(scratch));
    TKeyVariant key;
    TExpHandler keyed(link_.get(), "PRICE * ORDER");
    // 1 × 2 = 2, taken from the scratch record and not from the linked table.
    keyed.EvaluateKey(scratch, key);
    EXPECT_EQ(key.number, 2);
}

TEST_F(ExpHandlerTest, FieldsUsedInOrderOfFirstUse) {
    // Fields lists 0-based indices in order of first use, each only once; PRICE.PRICE is the same
    // PRICE field. MaxWidth and MaxDecimals come from the fields used, and a literal with three
    // decimals raises MaxDecimals to 3.
    TExpHandler handler(link_.get(), "STR(ORDER, 3) + NAME + STR(ORDER * PRICE.PRICE, 5)");
    EXPECT_EQ(handler.Fields(), (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(handler.MaxWidth(), 15);
    EXPECT_EQ(handler.MaxDecimals(), 2);
    TExpHandler literal(link_.get(), "ORDER * 1.125");
    EXPECT_EQ(literal.MaxDecimals(), 3);
}

TEST_F(ExpHandlerTest, RenderGivesCanonicalText) {
    // Render writes keywords in upper case, turns word and symbol variants into one spelling,
    // writes $ and == as words, and normalises spacing. A text without double quotes is rendered
    // in double quotes; one that contains them keeps its single quotes. An incomplete expression
    // is still rendered.
    const ExpCase cases[] = {
        {"name='Bolt'", "NAME = \"Bolt\""},
        {"1.50+2", "1.50 + 2"},
        {"'a' $ NAME", "\"a\" in string NAME"},
        {"'a' == NAME", "\"a\" exactly equal NAME"},
        {"not avail", ".NOT. AVAIL"},
        {"price->order <> 1 or order != 2", "PRICE.ORDER # 1 .OR. ORDER # 2"},
        {"order=>1 and order=<2", "ORDER >= 1 .AND. ORDER <= 2"},
        {"2**3", "2 ^ 3"},
        {"UPPER( name )", "UPPER(NAME)"},
        {"SUBSTR(NAME,1,2)", "SUBSTR(NAME, 1, 2)"},
        {"{15.03.2024} # {}", "{15.03.2024} # {}"},
        {"(1+2)*3", "(1 + 2) * 3"},
        {".t. and .f.", ".T. .AND. .F."},
        {"'He said \"x\"'", "'He said \"x\"'"},
        {"ORDER = 1 .AND.", "ORDER = 1 .AND."},
    };
    for (const ExpCase& c : cases) {
        TExpHandler handler(link_.get(), c.expression);
        EXPECT_EQ(handler.Render(), c.expected) << c.expression;
    }
}

TEST_F(ExpHandlerTest, CompareSettings) {
    // The case setting survives SetExpression, and partial compare is what makes '*' a wildcard.
    TExpHandler handler(link_.get(), "NAME = 'bolt m8'");
    EXPECT_FALSE(handler.EvaluateBoolean());
    handler.SetCaseInsensitive(true);
    EXPECT_TRUE(handler.EvaluateBoolean());
    handler.SetExpression("NAME = 'BOLT*'");
    EXPECT_TRUE(handler.EvaluateBoolean());
    handler.SetPartialCompare(false);
    EXPECT_FALSE(handler.EvaluateBoolean());  // the wildcard is an ordinary character

    // With true as the third argument, '%' and '_' are the wildcards, and '*' matches only itself.
    TExpHandler sql(link_.get(), "NAME = 'Bolt%'", true);
    EXPECT_TRUE(sql.EvaluateBoolean());
    sql.SetExpression("NAME = 'B_lt%'");
    EXPECT_TRUE(sql.EvaluateBoolean());
    sql.SetExpression("NAME = 'Bolt*'");
    EXPECT_FALSE(sql.EvaluateBoolean());
}

// On a table that stores OEM text, case changes go through Windows-1251.
TEST(ExpOemTable, CaseWorksOnCyrillicInEitherStorage) {
    const std::string lower = "\xE1\xEE\xEB\xF2 \xB8";  // "болт ё" in Windows-1251
    const std::string upper = "\xC1\xCE\xCB\xD2 \xA8";  // "БОЛТ Ё"
    // Each check runs for both storages. The stored lambda turns the expected Windows-1251 text
    // into the storage form, so results are compared as raw bytes.
    for (bool oem : {false, true}) {
        SCOPED_TRACE(oem ? "OEM" : "ANSI");
        auto stored = [&](const std::string& ansi) { return oem ? AnsiToOem(ansi) : ansi; };
        TFakeTable table("T", {"NAME;C;6;0"}, oem);
        table.Append({stored(lower)});
        TExpUserLink link(&table);
        TExpHandler up(&link, "UPPER(NAME)");
        EXPECT_EQ(up.Evaluate().text, stored(upper));
        TExpHandler down(&link, "LOWER(UPPER(NAME))");
        EXPECT_EQ(down.Evaluate().text, stored(lower));
        TExpHandler proper(&link, "PROPER(NAME)");
        EXPECT_EQ(proper.Evaluate().text, stored("\xC1\xEE\xEB\xF2 \xA8"));
        // The literal is written in the table's own encoding, and case is then ignored in the
        // comparison.
        TExpHandler insensitive(&link, "NAME = '" + stored(upper) + "'");
        insensitive.SetCaseInsensitive(true);
        EXPECT_TRUE(insensitive.EvaluateBoolean());
        // Ordering follows the alphabet, not the storage bytes: п < р (in OEM
        // their bytes would collate as Ї and а).
        TExpHandler order(&link, "'" + stored("\xEF") + "' < '" + stored("\xF0") + "'");
        EXPECT_TRUE(order.EvaluateBoolean());
    }
}

}  // namespace
