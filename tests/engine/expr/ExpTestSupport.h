#pragma once
// A fixture over a one-record price table, and a compact text form of
// expression values so that cases can be listed as (expression, expected).

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/text/DbfDate.h"
#include "engine/base/Exception.h"
#include "engine/expr/ExpHandler.h"
#include "engine/expr/ExpNumberFormat.h"
#include "engine/expr/ExpUserLink.h"
#include "tests/engine/expr/FakeTable.h"

// Text as 'text', Memo as M'bytes', Number as its shortest text, Integer as
// I:n, Date as D:n, DateTime as T:n, Boolean as .T./.F., others as <Type>.
inline std::string ShowValue(const TExpValue& v) {
    std::string out;
    switch (v.type) {
        case TExpType::Text:
            return "'" + std::string(v.text) + "'";
        case TExpType::Memo:
            return "M'" + std::string(v.text) + "'";
        case TExpType::Integer:
            out = "I:";
            break;
        case TExpType::Date:
            out = "D:";
            break;
        case TExpType::DateTime:
            out = "T:";
            break;
        case TExpType::Number:
            break;
        case TExpType::Boolean:
            return v.boolean ? ".T." : ".F.";
        default:
            return std::string("<") + ExpTypeName(v.type) + ">";
    }
    ExpAppendShortest(out, v.number);
    return out;
}

struct ExpCase {
    const char* expression;
    std::string expected;
};

class ExpTest : public ::testing::Test {
protected:
    // NAME holds 'Bolt M8   ', PRICE 12.50, ORDER 3, SHIPPED 15.03.2024 (a
    // Friday), BLANKD blank, AVAIL true, NOTE a memo, CODE an integer field.
    ExpTest()
        : table_("PRICE", {"NAME;C;10;0", "PRICE;N;15;2", "ORDER;N;6;0", "SHIPPED;D;8;0",
                           "BLANKD;D;8;0", "AVAIL;L;1;0", "NOTE;M;10;0", "CODE;I;4;0"}) {
        table_.Append({"Bolt M8", "12.50", "3", "20240315", "", "T", "memo text", "abcd"});
        link_ = std::make_unique<TExpUserLink>(&table_);
    }

    static int32_t Shipped() { return TDbfDate::Encode(2024, 3, 15); }

    // Compiles and evaluates; the value stays valid until the next call.
    TExpValue Eval(const std::string& expression) {
        handler_ = std::make_unique<TExpHandler>(link_.get(), expression);
        return handler_->Evaluate();
    }
    std::string Show(const std::string& expression) { return ShowValue(Eval(expression)); }

    // The message of the expression error raised while compiling or
    // evaluating, or "no error".
    std::string Error(const std::string& expression) {
        try {
            TExpHandler handler(link_.get(), expression);
            handler.Evaluate();
        } catch (const EDbfExpression& e) {
            return e.what();
        }
        return "no error";
    }

    void ExpectValues(std::initializer_list<ExpCase> cases) {
        for (const ExpCase& c : cases) {
            try {
                EXPECT_EQ(Show(c.expression), c.expected) << c.expression;
            } catch (const std::exception& e) {
                ADD_FAILURE() << c.expression << " raised " << e.what();
            }
        }
    }
    void ExpectErrors(std::initializer_list<ExpCase> cases) {
        for (const ExpCase& c : cases) EXPECT_EQ(Error(c.expression), c.expected) << c.expression;
    }

    TFakeTable table_;
    std::unique_ptr<TExpUserLink> link_;
    std::unique_ptr<TExpHandler> handler_;
};
