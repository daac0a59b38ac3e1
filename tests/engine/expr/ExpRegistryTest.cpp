// Registries and extension points: user variables with several names, user
// functions fetching their arguments, lookup order, refused duplicates.

#include "engine/expr/ExpFunction.h"
#include "engine/expr/ExpRegistry.h"
#include "tests/engine/expr/ExpTestSupport.h"

namespace {

using ExpRegistryTest = ExpTest;

// A variable whose value the test sets.
class TestVar : public TUserDefFieldVar {
public:
    // TestVar keeps a pointer to the test's double and not a copy of it, so a later change to that
    // double shows up at the next evaluation; the name list, width and decimals go to the base
    // class.
    TestVar(std::string names, double* value, int width = 0, int decimals = 0)
        : TUserDefFieldVar(std::move(names), width, decimals), value_(value) {}
    TExpValue Evaluate(TExpContext&, std::string&) override {
        // The value is typed Integer, so ShowValue prints it with the I: prefix, as in "I:14".
        return TExpValue::Numeric(*value_, TExpType::Integer);
    }

private:
    double* value_;
};

// TAG(c, n): c repeated n times between brackets.
class TagFunction : public TUserDefFunction {
public:
    std::string Name() const override { return "tag"; }
    TExpValue Evaluate(TExpFunction& call) override {
        const std::string_view text = call.Argument(0, TExpType::Text).text;
        const size_t n = TExpContext::Count(call.Argument(1, TExpType::Integer).number);
        // Room for n copies plus the two brackets: for 'ab' and 2 that is 2 * 2 + 2 = 6
        // characters, "[abab]".
        char* out = call.ReserveText(text.size() * n + 2);
        *out++ = '[';
        // Each pass copies the text and then moves out past it, so the copies sit end to end
        // before the closing bracket.
        for (size_t i = 0; i < n; ++i, out += text.size()) text.copy(out, text.size());
        *out = ']';
        return call.TextResult();
    }
};

TEST_F(ExpRegistryTest, VariableUnderEachOfItsNames) {
    double value = 7;
    // The list " markup ; MK;" is split at semicolons, and each part is registered without its
    // blanks, as the lookups of MARKUP and mk show.
    auto var = std::make_shared<TestVar>(" markup ; MK;", &value, 12, 3);
    ASSERT_TRUE(link_->AddVariable(var));
    EXPECT_EQ(link_->FindVariable("MARKUP"), var);
    EXPECT_EQ(link_->FindVariable("mk"), var);
    // Both names reach the same variable: 7 + 7 = 14, and the sum stays Integer.
    EXPECT_EQ(Show("MARKUP + mk"), "I:14");
    value = 1;  // read at evaluation time
    EXPECT_EQ(ShowValue(handler_->Evaluate()), "I:2");
    // The width 12 and the decimals 3 given to the variable become the handler's maxima.
    EXPECT_EQ(handler_->MaxWidth(), 12);
    EXPECT_EQ(handler_->MaxDecimals(), 3);
}

TEST_F(ExpRegistryTest, TakenNamesAreRefusedWhole) {
    double value = 0;
    // NAME is already taken by the table's field, so it is refused.
    EXPECT_FALSE(link_->AddVariable(std::make_shared<TestVar>("NAME", &value)));
    // PRICE.ORDER is the ORDER field under its table name, and one taken name refuses the whole
    // list, so FRESH is not registered either.
    EXPECT_FALSE(link_->AddVariable(std::make_shared<TestVar>("FRESH;PRICE.ORDER", &value)));
    EXPECT_EQ(link_->FindVariable("FRESH"), nullptr);
    // A and a collide because names match without regard to case.
    EXPECT_FALSE(link_->AddVariable(std::make_shared<TestVar>("A;a", &value)));
    EXPECT_FALSE(link_->AddVariable(std::make_shared<TestVar>(" ; ", &value)));
    EXPECT_TRUE(link_->AddFunction(std::make_shared<TagFunction>()));
    EXPECT_FALSE(link_->AddFunction(std::make_shared<TagFunction>()));
    // The refused additions leave the field NAME as it was.
    EXPECT_EQ(Show("NAME"), "'Bolt M8   '");
}

TEST_F(ExpRegistryTest, BaseVariableHasNoValue) {
    link_->AddVariable(std::make_shared<TUserDefFieldVar>("NOTHING"));
    EXPECT_EQ(Show("NOTHING"), "<Empty>");
    // An Empty side does not match a number, but EMPTY accepts the value without error.
    EXPECT_EQ(Error("NOTHING = 1"), "The two sides of an operation do not match");
    EXPECT_EQ(Error("EMPTY(NOTHING)"), "no error");
}

TEST_F(ExpRegistryTest, UserFunctionFetchesTypedArguments) {
    link_->AddFunction(std::make_shared<TagFunction>());
    // TRIM(NAME) gives 'Bolt M8' and ORDER - 2 is 1, so one copy appears in brackets.
    ExpectValues({{"TAG('ab', 2)", "'[abab]'"}, {"tag(TRIM(NAME), ORDER - 2)", "'[Bolt M8]'"}});
    // A wrong type and a missing argument give the same message, which names the function in upper
    // case; a logical is not taken as an Integer.
    ExpectErrors({
        {"TAG(1, 2)", "Text needed for Argument 1 of TAG"},
        {"TAG('a')", "Integer needed for Argument 2 of TAG"},
        {"TAG('a', .T.)", "Integer needed for Argument 2 of TAG"},
    });
}

// Global names are found first: a link cannot shadow them.
TEST_F(ExpRegistryTest, GlobalRegistryIsSearchedFirst) {
    double value = 99;
    // The link takes PI, but lookups reach the global PI first, so the value 99 is never seen.
    ASSERT_TRUE(link_->AddVariable(std::make_shared<TestVar>("PI", &value)));
    EXPECT_EQ(Show("PI"), "3.141592653589793");
    class Shadow : public TagFunction {
        std::string Name() const override { return "UPPER"; }
    };
    // The same holds for functions: UPPER registers on the link, yet the global UPPER answers.
    ASSERT_TRUE(link_->AddFunction(std::make_shared<Shadow>()));
    EXPECT_EQ(Show("UPPER('a')"), "'A'");
}

TEST_F(ExpRegistryTest, GlobalFunctionsAddedAtStartReachEveryHandler) {
    class Twice : public TUserDefFunction {
        std::string Name() const override { return "TEST_TWICE"; }
        TExpValue Evaluate(TExpFunction& call) override {
            return TExpValue::Numeric(2 * call.Argument(0, TExpType::Number).number);
        }
    };
    // This function is added to the global registry, so it reaches the fixture's handler and also
    // one built with no table.
    ExpGlobalRegistry().AddFunction(std::make_shared<Twice>());
    // PRICE is 12.50, and twice that is 25.
    EXPECT_EQ(Show("TEST_TWICE(PRICE)"), "25");
    TExpHandler withoutTable(nullptr, "TEST_TWICE(4)");
    EXPECT_EQ(ShowValue(withoutTable.Evaluate()), "8");
}

TEST_F(ExpRegistryTest, HandlerWithoutLinkSeesGlobalsOnly) {
    TExpHandler handler(nullptr, "UPPER('x') + STR(PI, 4, 2)");
    EXPECT_EQ(ShowValue(handler.Evaluate()), "'X3.14'");
    // Fields and table functions such as RECNO come only from a link, so without one the compile
    // throws.
    EXPECT_THROW(TExpHandler(nullptr, "NAME"), EDbfExpression);
    EXPECT_THROW(TExpHandler(nullptr, "RECNO()"), EDbfExpression);
}

TEST_F(ExpRegistryTest, FieldsRegisteredUnderTableNameToo) {
    // Each field is registered both bare and under the table name with a point.
    for (const char* name : {"NAME", "PRICE.NAME", "PRICE.CODE", "ORDER", "PRICE.ORDER"})
        EXPECT_NE(link_->FindVariable(name), nullptr) << name;
    EXPECT_EQ(link_->FindVariable("PRICE->NAME"), nullptr);  // the lexer turns -> into a point
    // The link also provides the table functions.
    for (const char* name : {"RECNO", "DELETED", "BOF", "EOF", "TYPE", "FIELDNO"})
        EXPECT_NE(link_->FindFunction(name), nullptr) << name;
}

}  // namespace
