// (Number literals have no exponent, hence the long digit strings.)
// Hostile input gives an expression error, never a crash, a stack overflow
// or an unbounded allocation.

#include <random>

#include "engine/expr/ExpLimits.h"
#include "tests/engine/expr/ExpTestSupport.h"

namespace {

using ExpHostile = ExpTest;

// Both tests compare these exact messages, so they must change together with the limits in
// ExpLimits.h.
const std::string kTooDeep = "Expression is nested too deeply (more than 1000 levels)";
const std::string kTooLong = "Expression result longer than 16777216 bytes";

std::string Repeat(const std::string& part, size_t times) {
    std::string out;
    // Reserving once keeps the building of inputs with about a million parts to a single
    // allocation.
    out.reserve(part.size() * times);
    for (size_t i = 0; i < times; ++i) out += part;
    return out;
}

// Each nesting form counts toward the depth: parentheses, a chain of NOTs, nested calls, and '+'
// chains, which group from the left so that each '+' adds one level. Parentheses left unclosed
// report the missing parenthesis instead of the depth error.
TEST_F(ExpHostile, DeepNestingIsRefused) {
    EXPECT_EQ(Error(Repeat("(", 100000) + "1" + Repeat(")", 100000)), kTooDeep);
    EXPECT_EQ(Error(Repeat("(", 100000)), "Missing closing parentheses");
    EXPECT_EQ(Error(Repeat("NOT ", 100000) + ".T."), kTooDeep);
    EXPECT_EQ(Error(Repeat("UPPER(", 5000) + "'a'" + Repeat(")", 5000)), kTooDeep);
    EXPECT_EQ(Error("1" + Repeat("+1", 5000)), kTooDeep);
    // Just inside the bound everything still works.
    EXPECT_EQ(Show(Repeat("(", 990) + "7" + Repeat(")", 990)), "7");
    EXPECT_EQ(Show(Repeat("NOT ", 400) + ".T."), ".T.");
    EXPECT_EQ(Show("1" + Repeat("+1", 900)), "901");
}

TEST_F(ExpHostile, MegabyteExpressions) {
    // The arguments of a single call are siblings, so half a million of them add no depth, while
    // the same count of '+' does. The 1 MiB literal checks that long texts are read whole. The
    // syntax error quotes its input, so only the first 30 characters are compared.
    const std::string chain = "1" + Repeat("+1", 512 * 1024);  // left-deep: too deep
    EXPECT_EQ(Error(chain), kTooDeep);
    const std::string wide = "MAX(1" + Repeat(",2", 512 * 1024) + ")";  // flat: fine
    EXPECT_EQ(Show(wide), "2");
    const std::string literal = "LEN('" + std::string(1 << 20, 'x') + "')";
    EXPECT_EQ(Show(literal), "1048576");
    const std::string garbage = Repeat("@", 1 << 20);
    EXPECT_EQ(Error(garbage).substr(0, 30), "Syntax Error in expression \"@@");
}

TEST_F(ExpHostile, HugeCountsAndCodes) {
    // Oversized counts fail on the length of the result, before any allocation. For example,
    // 9,000,000 + 9,000,000 blanks is 18,000,000 bytes, past 16,777,216. STRTRAN turning a million
    // blanks into 100 blanks each would give 100,000,000 bytes. Huge CHR codes get the byte error.
    ExpectErrors({
        {"CHR(300)", "A Byte value is required but invalid"},
        {"CHR("
         "10000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "0000000000000000000000000000000000)",
         "A Byte value is required but invalid"},
        {"SPACE(1000000000000)", kTooLong},
        {"SPACE("
         "10000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "0000000000000000000000000000000000)",
         kTooLong},
        {"PADL('a', 1000000000)", kTooLong},
        {"PADC('a', 1000000000000000000, '*')", kTooLong},
        {"STR(1, 1000000000000)", kTooLong},
        {"STRZERO(1, 1000000000000, 5)", kTooLong},
        {"SPACE(9000000) + SPACE(9000000)", kTooLong},
        {"SPACE(9000000) - 'x'", kTooLong},
        {"STRTRAN(SPACE(1000000), ' ', SPACE(100))", kTooLong},
        {"UPPER(SPACE(6000000)) + LOWER(SPACE(6000000)) + PROPER(SPACE(6000000))", kTooLong},
    });
    // Out-of-range positions and counts are clamped. LEFT, RIGHT and SUBSTR stop at the text's
    // ends. A huge AT occurrence gives the last match, at 3. Huge STR decimals, and a power that
    // overflows, give stars. A 16,000,000-byte result is still allowed.
    ExpectValues({
        {"SPACE(-1)", "''"},
        {"LEFT('abc', 1000000000000000000)", "'abc'"},
        {"LEFT('abc', -1000000000000000000)", "''"},
        {"RIGHT('abc', "
         "10000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "0000000000000000000000000000000000)",
         "'abc'"},
        {"SUBSTR('abc', 1000000000000000000)", "''"},
        {"SUBSTR('abc', 2, "
         "10000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "0000000000000000000000000000000000)",
         "'bc'"},
        {"SUBSTR('abc', "
         "-1000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "00000000000000000000000000000000000, 2)",
         "''"},
        {"AT('a', 'aaa', "
         "10000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "0000000000000000000000000000000000)",
         "3"},
        {"STR(1, 10, 1000000000)", "'**********'"},
        {"STR(2 ^ 1000000000000)", "'**********'"},  // power with a huge exponent ends
        {"LEN(SPACE(16000000))", "16000000"},
        {"STRTRAN('abc', 'b', 'x', "
         "10000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "0000000000000000000000000000000000, "
         "10000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "0000000000000000000000000000000000)",
         "'abc'"},
        {"LEN(PADL('', 100000, 'a') + 'b') > 0", ".T."},
    });
}

// Repetitive texts do not make searches quadratic.
TEST_F(ExpHostile, RepetitiveSearchesStayLinear) {
    // The AT case looks for the 3,000,000th occurrence, but overlapping matches of 2,000,000 'a's
    // in 4,000,000 'a's start only at 1 to 2,000,001, so the last one is returned. STRTRAN
    // replaces 4,000,000 / 20 = 200,000 runs, each by one 'b'.
    ExpectValues({
        {"PADL('b', 4000000, 'a') $ PADL('c', 8000000, 'a')", ".F."},
        {"AT(PADL('', 2000000, 'a'), PADL('', 4000000, 'a'), 3000000)", "2000001"},
        {"LEN(STRTRAN(PADL('', 4000000, 'a'), PADL('', 20, 'a'), 'b'))", "200000"},
        {"PADL('', 3000000, 'a') = '*' + PADL('b', 2000000, 'a') + '*'", ".F."},
    });
}

TEST_F(ExpHostile, RandomBytesNeverCrash) {
    // The fixed seed makes every run produce the same 20,000 inputs, so a failure can be
    // reproduced.
    std::mt19937 random(12345);
    const std::string alphabet = "()'\"[]{}.,+-*/^$#<>=!NOTANDOR ANAMEPRICEORDER0123456789UPPER";
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        const int length = static_cast<int>(random() % 40);
        // About one character in eight is an arbitrary byte. The rest are drawn from token
        // fragments, so most inputs get past the first characters of the parser.
        for (int j = 0; j < length; ++j)
            text += random() % 8 == 0 ? static_cast<char>(random() % 256)
                                      : alphabet[random() % alphabet.size()];
        try {
            TExpHandler handler(link_.get(), text);
            handler.Evaluate();
            handler.Render();
        } catch (const EDbfError&) {
        }
    }
}

}  // namespace
