// Operators: precedence and grouping, typing, text comparison with wildcards,
// the two concatenations and the operator errors.

#include "tests/engine/expr/ExpTestSupport.h"

namespace {

using ExpOperators = ExpTest;

TEST_F(ExpOperators, PrecedenceGroupsFromTheLeft) {
    ExpectValues({
        {"2^3^2", "64"},
        {"7 - 2 - 1", "4"},
        {"1 + 2 * 3", "7"},
        {"(1 + 2) * 3", "9"},
        {"8 / 2 / 2", "2"},
        {"2 ** 3 * 2", "16"},
        {"-3 * 2", "-6"},
        {"2*-3", "-6"},
        {"ORDER * PRICE", "37.5"},
        {"1.5 + 1.25", "2.75"},
        // AND binds tighter than OR, comparisons tighter than both.
        {"1 = 1 .OR. 1 = 2 .AND. 1 = 2", ".T."},
        {"ORDER = 3 AND PRICE > 12 OR .F.", ".T."},
    });
}

TEST_F(ExpOperators, PowerBelowOneUsesTheIntegerPart) {
    ExpectValues(
        {{"2 ^ 1", "2"}, {"2 ^ 0", "1"}, {"2 ^ 0.9", "1"}, {"2 ^ -1", "0.5"}, {"2 ^ 3.9", "8"}});
}

TEST_F(ExpOperators, ComparisonsOnNumbersAndLogicals) {
    ExpectValues({
        {"ORDER > 0", ".T."},
        {"ORDER >= 3 .AND. ORDER <= 3", ".T."},
        {"ORDER => 3 AND ORDER =< 3", ".T."},
        {"ORDER <> 3", ".F."},
        {"ORDER != 3", ".F."},
        {"ORDER # 3", ".F."},
        {"ORDER NE 3", ".F."},
        {"ORDER EQ 3", ".T."},
        {"ORDER GT 2", ".T."},
        {"ORDER LT 2", ".F."},
        {"ORDER GE 4", ".F."},
        {"ORDER LE 3", ".T."},
        {"ORDER < 3", ".F."},
        {".T. .AND. .F.", ".F."},
        {".T. .or. .F.", ".T."},
        {".t. = .T.", ".T."},
        {".T. # .F.", ".T."},
        {"AVAIL and not .F.", ".T."},
    });
}

TEST_F(ExpOperators, DatesAreDayNumbersAndResultsTakeTheRightType) {
    ExpectValues({
        {"SHIPPED - 1 < SHIPPED", ".T."},
        {"SHIPPED - {01.03.2024}", "D:14"},
        {"1 + SHIPPED", "D:" + std::to_string(Shipped() + 1)},
        {"SHIPPED + 1", std::to_string(Shipped() + 1)},
        {"BLANKD = {}", ".T."},
        {"SHIPPED > {14.03.2024}", ".T."},
    });
}

// A NOT after other tokens takes the whole rest of the expression:
// a .AND. .NOT. b .OR. c is a AND (NOT b OR c).
TEST_F(ExpOperators, NotAfterOtherTokensGovernsTheRest) {
    ExpectValues({
        {".NOT. .T.", ".F."},
        {"NOT .F.", ".T."},
        {"!.T.", ".F."},
        {"NOT NOT .T.", ".T."},
        {".NOT. 1 = 2", ".T."},
        {".F. .AND. .NOT. .T. .OR. .T.", ".F."},
        {".NOT. .T. .OR. .T.", ".T."},
    });
    Eval(".F. .AND. .NOT. .T. .OR. .T.");
    EXPECT_EQ(handler_->Render(), ".F. .AND. (.NOT. .T. .OR. .T.)");
}

// NAME holds 'Bolt M8   '.
TEST_F(ExpOperators, TextComparisonTrimsAndHonoursWildcards) {
    ExpectValues({
        {"NAME = 'Bolt M8'", ".T."},
        {"NAME = 'Bolt'", ".F."},  // never a prefix comparison without a wildcard
        {"NAME = 'Bolt*'", ".T."},
        {"NAME = '*M8*'", ".T."},
        {"NAME = '*m8*'", ".F."},
        {"UPPER(NAME) = UPPER('*m8*')", ".T."},
        {"NAME = '*M8'", ".T."},    // a leading wildcard finds the rest anywhere
        {"NAME = 'M8*'", ".T."},    // a trailing one alone also finds it anywhere
        {"NAME = 'Bo?t*'", ".T."},  // '?' is matched at its own position...
        {"NAME = 'o?t*'", ".F."},   // ...so a '?' pattern only matches from the start
        {"NAME = 'Bx?t*'", ".F."},
        {"NAME = '*'", ".T."},
        {"NAME = '**'", ".T."},
        {"NAME # 'Bolt*'", ".F."},
        {"NAME > 'Bolt*'", ".F."},  // a pattern gives equal or less, never greater
        {"NAME > 'Bolt'", ".T."},
        {"NAME < 'Bolu'", ".T."},
        {"'' = NAME", ".F."},
        {"NAME > ''", ".T."},
        {"'' = ''", ".T."},
        {"'   ' = ''", ".F."},  // only a text that is empty before trimming counts as empty
        {"'B' > 'a'", ".T."},   // letters order before case
        {"'a' < 'A'", ".T."},   // lower case first among equal letters
        {"'Bolt' $ NAME", ".T."},
        {"'bolt' $ NAME", ".F."},
        {"'M8  ' $ NAME", ".T."},  // $ takes exact bytes, blanks included
        {"'' $ NAME", ".F."},
    });
}

TEST_F(ExpOperators, TwoConcatenations) {
    ExpectValues({
        {"'AB  ' - 'CD'", "'ABCD  '"},
        {"'AB  ' + 'CD'", "'AB  CD'"},
        {"'' + 'X'", "'X'"},
        {"'X' + ''", "'X'"},
        {"NAME + '|'", "'Bolt M8   |'"},
        {"NAME - '|'", "'Bolt M8|   '"},
        {"TRIM(NAME) + '-' + STR(ORDER, 2)", "'Bolt M8- 3'"},
    });
}

TEST_F(ExpOperators, Errors) {
    ExpectErrors({
        {"1 + 'a'", "The two sides of an operation do not match"},
        {"ORDER = NAME", "The two sides of an operation do not match"},
        {".T. + .T.", "A number value is required but invalid"},
        {".T. > .F.", "A assigned value is required but invalid"},
        {"'a' * 'b'", "A assigned value is required but invalid"},
        {"'a' == 'a'", "A assigned value is required but invalid"},
        {"1 == 1", "A assigned value is required but invalid"},
        {"1 $ 2", "A assigned value is required but invalid"},
        {"NOT 1", "A boolean value is required but invalid"},
        {"ORDER = 1 .AND.", "Target value missing for .AND. operation"},
        {"NOT", "Target value missing for .NOT. operation"},
        {"1 $", "Target value missing for in string operation"},
        {"1 / 0", "Floating point division by zero"},
        {"0 / 0", "Invalid floating point operation"},
    });
}

// Both sides are evaluated, the right one first: its error is the one seen.
TEST_F(ExpOperators, RightOperandIsEvaluatedFirst) {
    EXPECT_EQ(Error("CHR(300) = CHR(-1) .AND. 1/0 = 1"), "Floating point division by zero");
    EXPECT_EQ(Error(".F. .AND. 1/0 = 1"), "Floating point division by zero");
}

}  // namespace
