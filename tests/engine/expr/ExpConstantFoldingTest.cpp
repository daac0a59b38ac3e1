// Constant folding: sub-trees of pure functions and operators over constants
// are evaluated once at compile time, with the same values, the same
// rendering and the same errors as the tree they replace; anything that
// reads the record, the table or its state is evaluated every time.

#include "engine/expr/ExpFunction.h"
#include "engine/expr/ExpUserDefFunction.h"
#include "tests/engine/expr/ExpTestSupport.h"

namespace {

using ExpConstantFolding = ExpTest;

// A program function that counts its calls and returns its argument + 1.
class TCountingFunction : public TUserDefFunction {
public:
    TCountingFunction(std::string name, bool pure) : name_(std::move(name)), pure_(pure) {}
    std::string Name() const override { return name_; }
    bool Pure() const override { return pure_; }
    TExpValue Evaluate(TExpFunction& call) override {
        ++calls;
        return TExpValue::Numeric(call.Argument(0, TExpType::Number).number + 1);
    }
    int calls = 0;

private:
    std::string name_;
    bool pure_;
};

TEST_F(ExpConstantFolding, FoldedTreesKeepValuesAndRendering) {
    struct Case {
        const char* expression;
        const char* rendered;
        const char* value;
    };
    // Rendered texts are those of the unfolded tree: literals and calls as
    // compiled, operators in their canonical form.
    for (const Case& c : std::initializer_list<Case>{
             {"UPPER(NAME)=UPPER(\"*bolt*\")", "UPPER(NAME) = UPPER(\"*bolt*\")", ".T."},
             {"UPPER(NAME)=UPPER(\"*nut*\")", "UPPER(NAME) = UPPER(\"*nut*\")", ".F."},
             {"(1+2)*PRICE", "(1 + 2) * PRICE", "37.5"},
             {"SUBSTR(UPPER('abc'), 2) + TRIM(NAME)", "SUBSTR(UPPER(\"abc\"), 2) + TRIM(NAME)",
              "'BCBolt M8'"},
             {"IIF(.T., 'yes', 'no')", "IIF(.T., \"yes\", \"no\")", "'yes'"},
             {"STR(PI(), 6, 3)", "STR(PI(), 6, 3)", "' 3.142'"},
             {".NOT. .F.", nullptr, ".T."},
         }) {
        TExpHandler folded(link_.get(), c.expression);
        if (c.rendered) {
            EXPECT_EQ(folded.Render(), c.rendered) << c.expression;
        }
        // The same value on repeated evaluations (the folded text is not
        // overwritten by the rest of the tree).
        EXPECT_EQ(ShowValue(folded.Evaluate()), c.value) << c.expression;
        EXPECT_EQ(ShowValue(folded.Evaluate()), c.value) << c.expression;
        // Rendering is stable: compiling the rendered text renders the same.
        TExpHandler again(link_.get(), folded.Render());
        EXPECT_EQ(again.Render(), folded.Render()) << c.expression;
    }
}

TEST_F(ExpConstantFolding, OnlyPureCallsOverConstantsAreFolded) {
    auto pure = std::make_shared<TCountingFunction>("PUREINC", true);
    auto impure = std::make_shared<TCountingFunction>("TICK", false);
    link_->AddFunction(pure);
    link_->AddFunction(impure);

    TExpHandler constant(link_.get(), "PUREINC(1) + PUREINC(PUREINC(2))");
    EXPECT_EQ(pure->calls, 3);  // once each, while compiling
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ShowValue(constant.Evaluate()), "6");
    EXPECT_EQ(pure->calls, 3);

    pure->calls = 0;
    TExpHandler onField(link_.get(), "PUREINC(ORDER)");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ShowValue(onField.Evaluate()), "4");
    EXPECT_EQ(pure->calls, 3);

    TExpHandler notPure(link_.get(), "TICK(1) + PUREINC(TICK(1))");
    for (int i = 0; i < 3; ++i) notPure.Evaluate();
    EXPECT_EQ(impure->calls, 6);
}

TEST_F(ExpConstantFolding, RecordAndTableStateStayLive) {
    table_.Append({"Nut M6", "0.20", "0", "", "", "F", "", ""});
    TExpHandler recNo(link_.get(), "RECNO() + 0");
    TExpHandler deleted(link_.get(), "DELETED() .OR. .F.");
    TExpHandler length(link_.get(), "LEN(TRIM(NAME)) + LEN('ab')");
    table_.Go(1);
    EXPECT_EQ(ShowValue(recNo.Evaluate()), "1");
    EXPECT_EQ(ShowValue(length.Evaluate()), "9");
    table_.Go(2);
    EXPECT_EQ(ShowValue(recNo.Evaluate()), "2");
    EXPECT_EQ(ShowValue(length.Evaluate()), "8");
    EXPECT_EQ(ShowValue(deleted.Evaluate()), ".F.");
    table_.SetDeleted(true);
    EXPECT_EQ(ShowValue(deleted.Evaluate()), ".T.");
}

TEST_F(ExpConstantFolding, CaseFunctionsFollowTheCodePageSetAfterCompiling) {
    // Byte 224 is 'а' in Windows-1251 (upper 192) and 'р' in OEM 866 (upper 144).
    link_->SetTranslateASCII(false);
    TExpHandler upper(link_.get(), "ASC(UPPER(CHR(224)))");
    EXPECT_EQ(ShowValue(upper.Evaluate()), "192");
    link_->SetTranslateASCII(true);
    EXPECT_EQ(ShowValue(upper.Evaluate()), "144");
    link_->SetTranslateASCII(false);
    EXPECT_EQ(ShowValue(upper.Evaluate()), "192");
}

TEST_F(ExpConstantFolding, ErrorsStayEvaluationErrors) {
    // A constant call that fails is left in the tree: compiling succeeds and
    // each evaluation raises, as without folding.
    TExpHandler failing(link_.get(), "UPPER(1) + NAME");
    EXPECT_THROW(failing.Evaluate(), EDbfExpression);
    EXPECT_THROW(failing.Evaluate(), EDbfExpression);
    EXPECT_NE(Error("UPPER(1)"), "no error");
    EXPECT_EQ(Error("1/0 + 1"), Error("1/0 + ORDER"));
    // The text a folded part produced still counts against the bound of one
    // evaluation: 6 MB folded, 5 MB from the field and their 11 MB sum pass
    // 16 MB (without the folded part they would not).
    EXPECT_EQ(Error("SPACE(6000000) + PADR(NAME, 5000000)"),
              "Expression result longer than 16777216 bytes");
    EXPECT_EQ(Error("SPACE(6000000) + PADR(NAME, 10)"), "no error");
}

}  // namespace
