// The program's additions to the expression language: ROUND and the three
// formula variables, with fixed values standing in for the client's.

#include <gtest/gtest.h>

#include "engine/base/Exception.h"
#include "engine/expr/ExpHandler.h"
#include "engine/expr/ExpUserLink.h"
#include "store/FormulaVariables.h"
#include "store/UDFRound.h"
#include "tests/engine/expr/FakeTable.h"

namespace {

class Formula : public ::testing::Test {
protected:
    // One row: PRICE 12.50, ORDER 4. ROUND is registered, and the lambdas let the variables read
    // markup_ and delay_ at each evaluation.
    Formula() : table_("PRICE", {"NAME;C;20;0", "PRICE;N;15;2", "ORDER;N;6;0"}) {
        RegisterUDFRound();
        table_.Append({"Bolt", "12.50", "4"});
        link_ = std::make_unique<TExpUserLink>(&table_);
        AddFormulaVariables(
            *link_, [this] { return markup_; }, [this] { return delay_; });
    }

    // A new handler is made for each call, so the text is parsed afresh.
    double Number(const std::string& text) {
        TExpHandler handler(link_.get(), text);
        return handler.EvaluateNumber();
    }

    TFakeTable table_;
    std::unique_ptr<TExpUserLink> link_;
    int32_t markup_ = 10;
    int32_t delay_ = 30;
};

// Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4, and 1250 at -2 digits gives 1200. The
// expected 1.24 for 1.235 treats it as an exact half although it is not exact in binary.
TEST_F(Formula, RoundHalvesGoToTheEvenNeighbour) {
    const struct {
        const char* expression;
        double expected;
    } cases[] = {
        {"ROUND(2.5, 0)", 2},
        {"ROUND(3.5, 0)", 4},
        {"ROUND(-2.5, 0)", -2},
        {"ROUND(2.51, 0)", 3},
        {"ROUND(1234.5678, -2)", 1200},
        {"ROUND(1250, -2)", 1200},
        {"ROUND(1.2345, 2)", 1.23},
        {"ROUND(1.235, 2)", 1.24},
        {"ROUND(0.5, 0)", 0},
        {"ROUND(7, 2)", 7},
        {"ROUND(ROUND(1, 0) * 10 ^ 300, 37)", 1e300},  // nothing left to round
        {"ROUND(123.456, 99)", 123.456},
        {"ROUND(123.456, -99)", 0},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(Number(c.expression), c.expected) << c.expression;
}

TEST_F(Formula, RoundTypeErrorsAreTheEngines) {
    const struct {
        const char* expression;
        const char* message;
    } cases[] = {
        {"ROUND('a', 2)", "Number needed for Argument 1 of ROUND"},
        {"ROUND(1.5)", "Integer needed for Argument 2 of ROUND"},
        {"ROUND(1.5, .T.)", "Integer needed for Argument 2 of ROUND"},
    };
    for (const auto& c : cases) {
        try {
            Number(c.expression);
            ADD_FAILURE() << c.expression;
        } catch (const EDbfExpression& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST_F(Formula, RoundReachesHandlersWithoutTable) {
    // With a null link ROUND is still found, because it is registered outside any table. 2.675 is
    // expected as a half, giving 2.7.
    TExpHandler handler(nullptr, "ROUND(2.675, 1)");
    EXPECT_DOUBLE_EQ(handler.EvaluateNumber(), 2.7);
}

TEST_F(Formula, VariablesReadTheirSourceEachTime) {
    TExpHandler handler(link_.get(), "ROUND(PRICE*FORCOUNT_K,2)");
    // Markup 10 gives FORCOUNT_K 1.10, and 12.50 × 1.10 = 13.75.
    EXPECT_DOUBLE_EQ(handler.EvaluateNumber(), 13.75);
    markup_ = -5;  // a discount: FORCOUNT_K 0.95
    EXPECT_DOUBLE_EQ(Number("FORCOUNT_K"), 0.95);
    // The same handler picks up the new markup: 12.50 × 0.95 = 11.875, which rounds half-even to
    // 11.88.
    EXPECT_DOUBLE_EQ(handler.EvaluateNumber(), 11.88);

    TExpHandler forcount(link_.get(), "FORCOUNT");
    EXPECT_EQ(forcount.Evaluate().number, -5);
    EXPECT_EQ(forcount.ResultType(), TExpType::Integer);
    TExpHandler delay(link_.get(), "DELAY + 1");
    EXPECT_EQ(delay.Evaluate().number, 31);
    delay_ = 0;
    EXPECT_EQ(delay.Evaluate().number, 1);
    // 30 + 1 became 1 after delay_ changed, so DELAY too is read at each evaluation.
    EXPECT_EQ(delay.ResultType(), TExpType::Number);  // the right operand's type
}

TEST_F(Formula, VariablesWithoutSourceAreZero) {
    TExpUserLink link(&table_);
    link.AddVariable(std::make_shared<TExpForcount>());
    link.AddVariable(std::make_shared<TExpForcountK>());
    link.AddVariable(std::make_shared<TExpDelay>());
    TExpHandler handler(&link, "FORCOUNT + DELAY + FORCOUNT_K");
    // Without a source FORCOUNT and DELAY read 0 and FORCOUNT_K reads 1, the factor for no markup,
    // so the sum is 1.
    EXPECT_EQ(handler.Evaluate().number, 1);
}

}  // namespace
