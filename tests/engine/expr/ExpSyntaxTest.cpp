// Lexical and syntax rules: literals, references, and the compile messages.

#include "tests/engine/expr/ExpTestSupport.h"

namespace {

using ExpSyntax = ExpTest;

TEST_F(ExpSyntax, Literals) {
    // Text takes three kinds of delimiter, dates take the dotted form or the DTOS form, logicals
    // ignore case, and only number literals take a sign.
    ExpectValues({
        {"'single'", "'single'"},
        {"\"double\"", "'double'"},
        {"[brackets]", "'brackets'"},
        {"\"it's\"", "'it's'"},  // no escapes: the first closing delimiter ends it
        {"[say \"x\"]", "'say \"x\"'"},
        {"{15.03.2024}", "D:" + std::to_string(Shipped())},
        {"{20240315}", "D:" + std::to_string(Shipped())},
        {"{ }", "D:0"},
        {".t.", ".T."},
        {".F.", ".F."},
        {"1.50", "1.5"},
        {"+5", "5"},
        {"-.5", "-0.5"},
        {"1.", "1"},
        {"1.2.3", "0"},  // not a number
        {"007", "7"},
    });
}

TEST_F(ExpSyntax, FieldsAndVariables) {
    // Fields give their stored bytes untrimmed; the point and -> both join table and field, and PI
    // works with or without parentheses.
    ExpectValues({
        {"NAME", "'Bolt M8   '"},  // untrimmed
        {"name", "'Bolt M8   '"},
        {"PRICE.NAME", "'Bolt M8   '"},
        {"PRICE->NAME", "'Bolt M8   '"},
        {"price->order + 1", "4"},
        {"PRICE", "12.5"},
        {"SHIPPED", "D:" + std::to_string(Shipped())},
        {"BLANKD", "D:0"},
        {"AVAIL", ".T."},
        {"NOTE", "'memo text'"},
        {"CODE", "M'abcd'"},  // other types: raw bytes
        {"TRUE", ".T."},
        {"FALSE", ".F."},
        {"PI", "3.141592653589793"},
        {"PI()", "3.141592653589793"},
        {"UPPER (NAME)", "'BOLT M8   '"},  // blanks before the argument list
    });
}

TEST_F(ExpSyntax, ArgumentListsSplitOutsideQuotesAndBrackets) {
    // Arguments are split only at commas outside every literal form, so a comma or a parenthesis
    // inside quotes or brackets stays in its argument.
    ExpectValues({
        {"AT(',', 'a,b')", "2"},
        {"AT(')', [a)b])", "2"},
        {"LEN('(' + \")\" + [,])", "3"},
        {"DTOS({15.03.2024}) + ','", "'20240315,'"},
    });
}

TEST_F(ExpSyntax, EmptyArgumentsAreDropped) {
    // A blank argument between two commas is skipped, so SUBSTR('abc', , 2) acts as SUBSTR('abc',
    // 2) and gives 'bc'.
    ExpectValues({{"SUBSTR('abc', , 2)", "'bc'"}, {"MAX(1, , 3)", "3"}});
}

TEST_F(ExpSyntax, Errors) {
    // Syntax messages quote the expression with its outer blanks removed, as "  ORDER @ 2  "
    // shows; unknown names are reported in upper case, with -> turned into a point.
    ExpectErrors({
        {"(ORDER = 1", "Missing closing parentheses"},
        {"UPPER(NAME", "Missing closing parentheses"},
        {"UPPER('a)'", "Missing closing parentheses"},
        {"NAME = 'abc", "Missing closing \"'\" on literal"},
        {"NAME = \"abc", "Missing closing \"\"\" on literal"},
        {"NAME = [abc", "Missing closing \"[\" on literal"},
        {"SHIPPED = {15.03.2024", "Missing closing \"{\" on literal"},
        {"('a)')", "Missing closing \"'\" on literal"},  // parentheses ignore quotes
        {".T", "Missing closing period"},
        {".X.", "Expecting \".T.\" or \".F.\""},
        {".AND.", "Expecting \".T.\" or \".F.\""},
        {"ORDER 2", "Syntax Error in expression \"ORDER 2\""},
        {"  ORDER @ 2  ", "Syntax Error in expression \"ORDER @ 2\""},
        {"ORDER *= 2", "Syntax Error in expression \"ORDER *= 2\""},
        {"ORDER .AND 1", "Syntax Error in expression \"ORDER .AND 1\""},
        {"ORDER + * 2", "Syntax Error in expression \"ORDER + * 2\""},
        {"-NAME", "Syntax Error in expression \"-NAME\""},  // a sign only in number literals
        {"FOO = 1", "There is no function for FOO"},
        {"foo(1)", "There is no function for FOO"},
        {"STOCK.NOPE", "There is no function for STOCK.NOPE"},
        {"OTHER->NAME", "There is no function for OTHER.NAME"},
        {"()", "Expression cannot be evaluated"},
        {"{31.02.2024}", "'31.02.2024' is not a valid date"},
        {"{yesterday}", "'yesterday' is not a valid date"},
    });
}

TEST_F(ExpSyntax, EmptyTextLeavesNoTree) {
    // Text made only of blanks compiles to no tree and does not throw.
    TExpHandler handler(link_.get(), "   ");
    EXPECT_FALSE(handler.HasTree());
    // With no tree, Evaluate returns an Unknown value, and Render returns an empty string.
    EXPECT_EQ(handler.Evaluate().type, TExpType::Unknown);
    EXPECT_EQ(handler.ResultType(), TExpType::Unknown);
    EXPECT_EQ(handler.Render(), "");
}

TEST_F(ExpSyntax, FailedCompileLeavesNoTree) {
    TExpHandler handler(link_.get(), "ORDER");
    EXPECT_TRUE(handler.HasTree());
    // A failed SetExpression also drops the tree compiled earlier, so the handler does not go on
    // evaluating ORDER.
    EXPECT_THROW(handler.SetExpression("ORDER +* 1"), EDbfExpression);
    EXPECT_FALSE(handler.HasTree());
    EXPECT_EQ(handler.Evaluate().type, TExpType::Unknown);
}

}  // namespace
