// The function table: values per group, then the argument and range errors.

#include "engine/text/OemTranslation.h"
#include "tests/engine/expr/ExpTestSupport.h"

namespace {

using ExpFunctions = ExpTest;

// Each pair is an expression and its shown result, with text results in single quotes. When AT
// asks for more occurrences than exist, it returns the last one found: 'ABAB' has B only at 2 and
// 4, so occurrence 3 gives 4. Matches may overlap: the second 'AA' in 'AAAA' starts at 2. A text n
// is ignored, so the first match is given. AT is case-sensitive and ATC is not. LEFT drops the
// fraction of its count, so 2.9 takes two characters. NAME is a 10-wide field, so LEN(NAME) is 10.
TEST_F(ExpFunctions, SearchAndCut) {
    // The CHR(0) case builds its expected text by concatenating std::string pieces, because a
    // single literal containing a NUL would end at that NUL.
    ExpectValues({
        {"AT('B', 'ABAB')", "2"},
        {"AT('B', 'ABAB', 2)", "4"},
        {"AT('B', 'ABAB', 3)", "4"},  // fewer occurrences: the last one found
        {"AT('X', 'ABAB')", "0"},
        {"AT('AA', 'AAAA', 2)", "2"},   // overlapping occurrences count
        {"AT('B', 'ABAB', '2')", "2"},  // n honoured only as a number
        {"AT('', 'ABAB')", "0"},
        {"AT('b', 'ABAB')", "0"},
        {"ATC('b', 'ABAB', 2)", "4"},
        {"RIGHT('ABC', 0)", "''"},
        {"RIGHT('ABC', 2)", "'BC'"},
        {"RIGHT('ABC', 9)", "'ABC'"},
        {"RIGHT('ABC', -1)", "''"},
        {"LEFT('ABC', 0)", "''"},
        {"LEFT('ABC', 0.5)", "''"},
        {"LEFT('ABC', 2.9)", "'AB'"},
        {"LEFT('ABC', 100)", "'ABC'"},
        {"SUBSTR('ABC', 2)", "'BC'"},
        {"SUBSTR('ABC', 2, 1)", "'B'"},
        {"SUBSTR('ABC', 2, 100)", "'BC'"},
        {"SUBSTR('ABC', 0)", "''"},
        {"SUBSTR('ABC', 4)", "''"},
        {"SUBSTR('ABC', 1, 0)", "''"},
        {"LEN(NAME)", "10"},
        {"LEN('')", "0"},
        {"ASC('A')", "65"},
        {"ASC('')", "0"},
        {"CHR(65) + CHR(0) + 'x'", std::string("'A") + '\0' + "x'"},
        {"ALLTRIM('  a  ')", "'a'"},
        {"LTRIM('  a ')", "'a '"},
        {"RTRIM(' a  ')", "' a'"},
        {"TRIM(NAME)", "'Bolt M8'"},
    });
}

// PROPER does not start a new word after every non-letter: after an apostrophe or a digit the next
// letter stays lower case, while a blank, hyphen or dot starts a word. PADC puts the odd pad
// character on the right, so 'ab' in 5 gets one on the left and two on the right. PADL never cuts
// a longer text. Numbers, logicals and dates are turned into text before padding, so 1.5 becomes
// '1.5' and then '1.50'. In STRTRAN the fourth argument is the first occurrence to replace and the
// fifth is how many to replace. Matches do not overlap: 'aaa' becomes 'ba'. An empty search text
// changes nothing.
TEST_F(ExpFunctions, CaseAndShape) {
    ExpectValues({
        {"UPPER('abc xyz')", "'ABC XYZ'"},
        {"LOWER('ABC')", "'abc'"},
        {"PROPER('HELLO wORLD')", "'Hello World'"},
        {"PROPER(\"o'neil mc-donald x.y\")", "'O'neil Mc-Donald X.Y'"},
        {"PROPER('a1b')", "'A1b'"},
        {"PADL('ab', 5)", "'   ab'"},
        {"PADR('ab', 5, '*')", "'ab***'"},
        {"PADC('ab', 5, '-')", "'-ab--'"},
        {"PADC('ab', 6)", "'  ab  '"},
        {"PADL('abcdef', 3)", "'abcdef'"},
        {"PADL(5, 3)", "'  5'"},
        {"PADR(1.5, 4, '0')", "'1.50'"},
        {"PADL(.T., 2)", "' T'"},
        {"PADL(SHIPPED, 11)", "' 15.03.2024'"},
        {"SPACE(3)", "'   '"},
        {"SPACE(0)", "''"},
        {"SPACE(-1)", "''"},
        {"SOUNDEX('Robert')", "'R163'"},
        {"SOUNDEX('Rupert')", "'R163'"},
        {"SOUNDEX('Lee')", "'L000'"},
        {"SOUNDEX('')", "'0000'"},
        {"SOUNDEX('tymczak')", "'T520'"},  // dropped letters do not separate equal codes
        {"STRTRAN('abcabc', 'b', 'X')", "'aXcaXc'"},
        {"STRTRAN('abcabc', 'b')", "'acac'"},
        {"STRTRAN('abcabc', 'b', 'X', 2)", "'abcaXc'"},
        {"STRTRAN('abcabc', 'b', 'X', 1, 1)", "'aXcabc'"},
        {"STRTRAN('abcabc', 'b', 'X', 1, 0)", "'abcabc'"},
        {"STRTRAN('aaa', 'aa', 'b')", "'ba'"},
        {"STRTRAN('', 'b', 'X')", "''"},
        {"STRTRAN('abc', '', 'X')", "'abc'"},
    });
}

// STR has a default width of 10. A result that does not fit fills the whole width with '*', and so
// do decimals that leave no room: STR(1, 3, 5) gives three stars. -0.001 rounds to 0.00 and shows
// no minus sign. Width 0 gives an empty text. In STRZERO the sign comes before the zeros. VAL
// accepts a comma as the decimal mark, surrounding blanks, a sign and an exponent. Any other
// leftover, such as '12abc', a second point or 'inf', gives 0 rather than the leading number.
TEST_F(ExpFunctions, NumbersToTextAndBack) {
    ExpectValues({
        {"STR(123.456, 6, 2)", "'123.46'"},
        {"STR(1234567, 5)", "'*****'"},
        {"STR(5)", "'         5'"},
        {"STR(0.125, 5, 2)", "' 0.13'"},  // half away from zero
        {"STR(-0.125, 5, 2)", "'-0.13'"},
        {"STR(-5, 3)", "' -5'"},
        {"STR(2.5, 1)", "'3'"},
        {"STR(-0.001, 5, 2)", "' 0.00'"},
        {"STR(1.5, 'x')", "'         2'"},  // width honoured only as a number
        {"STR(1, 3, 5)", "'***'"},
        {"STR(1, 0)", "''"},
        {"STR(1234567.891, 10, 2)", "'1234567.89'"},
        {"STR(123456789012345678, 20)", "'  123456789012345680'"},  // the nearest double
        {"STRZERO(5, 3)", "'005'"},
        {"STRZERO(-5, 4)", "'-005'"},
        {"STRZERO(12.5, 6, 2)", "'012.50'"},
        {"STRZERO(1234, 3)", "'***'"},
        {"VAL('12.5')", "12.5"},
        {"VAL('12,5')", "12.5"},
        {"VAL(' -7 ')", "-7"},
        {"VAL('+3')", "3"},
        {"VAL('1e3')", "1000"},
        {"VAL('abc')", "0"},
        {"VAL('12abc')", "0"},
        {"VAL('')", "0"},
        {"VAL('inf')", "0"},
        {"VAL('1.2.3')", "0"},
    });
}

TEST_F(ExpFunctions, Dates) {
    // Shipped() is the day number of the SHIPPED field, which DTOS shows as 20240315. Date results
    // appear as 'D:' followed by that day number.
    const std::string shipped = std::to_string(Shipped());
    // DTOC mode 1 gives yyyymmdd, while the default and mode 2 give dd.mm.yyyy. A blank date shows
    // as blanks of the format's width and has DOW 0. CTOD accepts either form, and also
    // single-digit day and month with surrounding blanks. Adding 17 days crosses the month: 15
    // March plus the 16 days left in March plus 1 day is 1 April. A huge day number has no
    // calendar date, so DTOS returns blanks instead of failing.
    ExpectValues({
        {"DTOS(SHIPPED)", "'20240315'"},
        {"DTOS(BLANKD)", "'        '"},
        {"DTOC(SHIPPED)", "'15.03.2024'"},
        {"DTOC(SHIPPED, 1)", "'20240315'"},
        {"DTOC(SHIPPED, 2)", "'15.03.2024'"},
        {"DTOC(BLANKD)", "'          '"},
        {"DOW(SHIPPED)", "6"},
        {"DOW(BLANKD)", "0"},
        {"CTOD('15.03.2024')", "D:" + shipped},
        {"CTOD('20240315')", "D:" + shipped},
        {"CTOD(' 1.3.2024 ')", "D:" + std::to_string(TDbfDate::Encode(2024, 3, 1))},
        {"CTOD('')", "D:1e+100"},
        {"DTOS(CTOD(''))", "'        '"},
        {"EMPTY(CTOD(''))", ".T."},
        {"EMPTY(BLANKD)", ".T."},
        {"EMPTY(SHIPPED)", ".F."},
        {"DTOS(SHIPPED + 17)", "'20240401'"},
        {"DTOS(SHIPPED * 1000000000)", "'        '"},  // no calendar date
        {"DATE() = CTOD(DTOS(DATE()))", ".T."},
    });
    // An impossible day is an error that quotes the input; it does not become a blank date.
    EXPECT_EQ(Error("CTOD('32.01.2024')"), "'32.01.2024' is not a valid date");
}

TEST_F(ExpFunctions, ChoosingAndTesting) {
    // IIF evaluates only the branch it picks, and gives <Empty> when the false branch is missing.
    // INLIST and BETWEEN return .F. on a type mismatch rather than failing, and INLIST() with no
    // arguments is .F. BETWEEN includes both bounds. MAX and MIN accept texts, dates and logicals
    // as well as numbers. DESCEND negates a number, inverts a logical, maps a date through the
    // fixed offset shown and leaves an empty date empty.
    ExpectValues({
        {"IIF(ORDER > 0, 'yes', 'no')", "'yes'"},
        {"IIF(.F., 1/0, 2)", "2"},  // only the chosen branch is evaluated
        {"IIF(.T., 1)", "1"},
        {"IIF(.F., 1)", "<Empty>"},
        {"INLIST(NAME, 'X', 'Bolt M8')", ".T."},  // x loses its trailing blanks
        {"INLIST(NAME, 'Bolt M8   ')", ".F."},    // the others are taken as written
        {"INLIST(3, 1, 2, 3)", ".T."},
        {"INLIST(ORDER, '3')", ".F."},
        {"INLIST(4, 1, 2, 3)", ".F."},
        {"INLIST()", ".F."},
        {"MAX(1, 3, 2)", "3"},
        {"MIN('b', 'a', 'c')", "'a'"},
        {"MAX(SHIPPED, {01.01.2000})", "D:" + std::to_string(Shipped())},
        {"MAX(.F., .T.)", ".T."},
        {"MAX(ORDER)", "3"},
        {"BETWEEN(ORDER, 1, 5)", ".T."},
        {"BETWEEN(ORDER, 3, 3)", ".T."},
        {"BETWEEN(6, 1, 5)", ".F."},
        {"BETWEEN('b', 'a', 'c')", ".T."},
        {"EMPTY('   ')", ".T."},
        {"EMPTY('')", ".T."},
        {"EMPTY(' x')", ".F."},
        {"EMPTY(0)", ".T."},
        {"EMPTY(ORDER)", ".F."},
        {"EMPTY(.F.)", ".T."},
        {"EMPTY(CODE)", ".F."},
        {"DESCEND(5)", "-5"},
        {"DESCEND(0)", "0"},
        {"DESCEND(.T.)", ".F."},
        {"DESCEND(SHIPPED)", "D:" + std::to_string(5231808 - Shipped())},
        {"DESCEND(CTOD(''))", "D:1e+100"},
        {"DESCEND(CODE)", ".F."},
    });
    // The text case is read straight from Eval because its result holds a NUL. The expected value
    // passes length 3 so that the embedded NUL is kept.
    const TExpValue descend = Eval("DESCEND('A' + CHR(0) + CHR(255))");
    EXPECT_EQ(descend.text, std::string("\xBF\0\x01", 3));
}

TEST_F(ExpFunctions, Math) {
    // INT truncates toward zero. MOD keeps the sign of the dividend (-7 mod 3 is -1), and MOD(7.9,
    // 3.9) comes out as 7 mod 3. FV(100, 0.1, 2) is 100·1.1 + 100 = 210. A fourth argument of 1000
    // adds 1000·1.21, giving 1420. A fifth argument of 1 makes payments at the start of each
    // period, which multiplies 210 by 1.1 to give 231. Floating results are compared within a
    // tolerance.
    ExpectValues({
        {"ABS(-2)", "2"},
        {"INT(-2.7)", "-2"},
        {"INT(2.7)", "2"},
        {"CEILING(1.2)", "2"},
        {"FLOOR(-1.2)", "-2"},
        {"MOD(7, 3)", "1"},
        {"MOD(-7, 3)", "-1"},
        {"MOD(7.9, 3.9)", "1"},
        {"SIN(0)", "0"},
        {"COS(0)", "1"},
        {"TAN(0)", "0"},
        {"ATAN(0)", "0"},
        {"ATN2(1, 0) = PI / 2", ".T."},
        {"DTOR(180) = PI", ".T."},
        {"RTOD(PI)", "180"},
        {"LOG(1)", "0"},
        {"LOG10(100)", "2"},
        {"ACOS(1)", "0"},
        {"ASIN(0)", "0"},
        {"ABS(FV(100, 0.1, 2) - 210) < 0.000001", ".T."},
        {"FV(100, 0, 3)", "300"},
        {"ABS(FV(100, 0.1, 2.9, 1000) - 1420) < 0.000001", ".T."},  // periods truncated
        {"ABS(FV(100, 0.1, 2, 0, 1) - 231) < 0.000001", ".T."},
        {"ABS(PV(100, 0.1, 2) * 1.21 - FV(100, 0.1, 2)) < 0.000001", ".T."},
        {"PV(100, 0, 3)", "300"},
        {"FV(-100, 0, 3)", "300"},  // absolute value
    });
}

TEST_F(ExpFunctions, TableFunctions) {
    // TYPE ignores case and surrounding blanks in the field name. FIELDNO counts from 1, and PRICE
    // is the second field.
    ExpectValues({
        {"RECNO()", "1"},
        {"DELETED()", ".F."},
        {"BOF()", ".F."},
        {"EOF()", ".F."},
        {"TYPE('name')", "'C'"},
        {"TYPE(' shipped ')", "'D'"},
        {"FIELDNO('PRICE')", "2"},
    });
    // SetDeleted marks the current record, so DELETED() follows it at once without rebuilding the
    // handler.
    table_.SetDeleted(true);
    EXPECT_EQ(Show("DELETED()"), ".T.");
    // Append moves to the new record, which becomes record 2.
    table_.Append({"Nut"});
    EXPECT_EQ(Show("RECNO()"), "2");
    // There are only two records, so moving to record 3 puts the table at EOF.
    table_.Go(3);
    EXPECT_EQ(Show("EOF()"), ".T.");
}

// BINTOC: big-endian bytes with the sign bit inverted, so that the texts sort
// as the numbers do; a size digit, "S" and "R" in a flags text.
TEST_F(ExpFunctions, BinaryIntegerText) {
    using namespace std::string_literals;
    // Each case tests one width or flag combination. The flags text can carry a size digit
    // together with the letters, as in '2RS'. The default width is 4.
    ExpectValues({
        {"BINTOC(0)", "'\x80\0\0\0'"s},
        {"BINTOC(1)", "'\x80\0\0\x01'"s},
        {"BINTOC(-1)", "'\x7F\xFF\xFF\xFF'"s},
        {"BINTOC(10248.9)", "'\x80\0\x28\x08'"s},
        {"BINTOC(-2147483648)", "'\0\0\0\0'"s},
        {"BINTOC(2147483647)", "'\xFF\xFF\xFF\xFF'"s},
        {"BINTOC(-128, 1)", "'\0'"s},
        {"BINTOC(5, 1)", "'\x85'"s},
        {"BINTOC(-2, 2)", "'\x7F\xFE'"s},
        {"BINTOC(258, 8)", "'\x80\0\0\0\0\0\x01\x02'"s},
        {"BINTOC(-1, 8)", "'\x7F\xFF\xFF\xFF\xFF\xFF\xFF\xFF'"s},
        {"BINTOC(258, 'S')", "'\0\0\x01\x02'"s},
        {"BINTOC(258, 'R')", "'\x02\x01\0\x80'"s},
        {"BINTOC(258, '2RS')", "'\x02\x01'"s},
        {"LEN(BINTOC(ORDER, 2))", "2"},
    });
    // The allowed range follows the chosen width. An unsupported width, whether given as a number
    // or as a flag letter, gets the width message, and a text value is refused.
    ExpectErrors({
        {"BINTOC(128, 1)", "Argument for BINTOC must be -128 to 127"},
        {"BINTOC(-32769, 2)", "Argument for BINTOC must be -32768 to 32767"},
        {"BINTOC(2147483648)", "Argument for BINTOC must be -2147483648 to 2147483647"},
        {"BINTOC(1, 3)", "Argument for BINTOC must be 1, 2, 4 or 8"},
        {"BINTOC(1, 'X')", "Argument for BINTOC must be 1, 2, 4 or 8"},
        {"BINTOC('1')", "Number needed for Argument 1 of BINTOC"},
    });
}

TEST_F(ExpFunctions, Errors) {
    // Messages name the function and the 1-based argument number. MOD by zero has its own message,
    // different from the '/' operator's. UPPER refuses the raw CODE field as text. TYPE and
    // FIELDNO fail on an unknown name rather than returning a value.
    ExpectErrors({
        {"ACOS(2)", "Argument for ACOS must be -1 to +1"},
        {"ASIN(-2)", "Argument for ASIN must be -1 to +1"},
        {"LOG(0)", "Argument for LOG must be > 0"},
        {"LOG10(-1)", "Argument for LOG10 must be > 0"},
        {"CHR(300)", "A Byte value is required but invalid"},
        {"CHR(-1)", "A Byte value is required but invalid"},
        {"FV(1, 1, 1, 0, 2)", "Argument for FV PaymentTime must be 0 or 1"},
        {"PV(1, 1, 1, 0, 0.5)", "Argument for FV PaymentTime must be 0 or 1"},
        {"MAX()", "A value is required for Max()"},
        {"MIN()", "A value is required for Min()"},
        {"MAX(1, 'a')", "All arguments for Max() must be of the same type"},
        {"MIN(.T., 1)", "All arguments for Min() must be of the same type"},
        {"PADL()", "Value needed for Argument 1 of Pad"},
        {"PADL('a', 3, 'xy')", "A Char value is required but invalid"},
        {"PADR('a', 3, 1)", "A Char value is required but invalid"},
        {"LEFT('abc')", "Number needed for Argument 2 of LEFT"},
        {"UPPER(1)", "Text needed for Argument 1 of UPPER"},
        {"UPPER(CODE)", "Text needed for Argument 1 of UPPER"},
        {"IIF(1, 2, 3)", "Boolean needed for Argument 1 of IIF"},
        {"DTOS('x')", "Date needed for Argument 1 of DTOS"},
        {"BETWEEN(1, 'a', 2)", "Number needed for Argument 2 of BETWEEN"},
        {"MOD(1, 0)", "Division by zero"},
        {"TYPE('NOPE')", "Field/variable NOPE is unknown"},
        {"FIELDNO('NOPE')", "Field/variable NOPE is unknown"},
    });
}

// Numbers from any member of the numeric family satisfy a Number argument.
TEST_F(ExpFunctions, NumericFamilyMixes) {
    // SHIPPED - {01.03.2024} is 15 − 1 = 14 days and is marked as a date, yet STR and LEFT still
    // accept it as a width. MAX keeps the date marking, giving D:20. The two dates in year 1 are 2
    // days apart, so LEFT takes 'ab'.
    ExpectValues({{"STR(SHIPPED - {01.03.2024}, 3)", "' 14'"},
                  {"MAX(SHIPPED - {01.03.2024}, 20)", "D:20"},
                  {"LEFT('abcdef', {03.01.0001} - {01.01.0001})", "'ab'"}});
}

}  // namespace
