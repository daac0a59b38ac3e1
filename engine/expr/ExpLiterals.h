/*
 * Four leaf node kinds that each store one value from the constructor and return it from Evaluate
 * without touching the context. All of them answer Constant() with true, which lets the parser
 * fold operators and pure calls whose operands are all literals.
 */
#pragma once
// The literal nodes: text ("..." '...' [...]), number, date ({...}) and
// logical (.T. / .F.). Their values are fixed at compile time.

#include <cstdint>
#include <string>

#include "engine/expr/ExpNode.h"

class TExpTextLit : public TExpNode {
public:
    explicit TExpTextLit(std::string text) : text_(std::move(text)) {}
    TExpValue Evaluate(TExpContext&) override { return TExpValue::Text(text_); }
    void Render(std::string& out) const override;
    bool Constant() const override { return true; }

private:
    std::string text_;
};

class TExpNumLit : public TExpNode {
public:
    // decimals_ is only reported through Decimals(); Evaluate returns the bare value.
    TExpNumLit(double value, int decimals) : value_(value), decimals_(decimals) {}
    TExpValue Evaluate(TExpContext&) override { return TExpValue::Numeric(value_); }
    void Render(std::string& out) const override;
    bool Constant() const override { return true; }
    int Decimals() const { return decimals_; }

private:
    double value_;
    int decimals_;
};

class TExpDateLit : public TExpNode {
public:
    // The date is a Julian day number, evaluated as a number tagged TExpType::Date; the parser
    // passes TDbfDate::kEmpty when the braces hold no valid date.
    explicit TExpDateLit(int32_t julian) : julian_(julian) {}
    TExpValue Evaluate(TExpContext&) override {
        return TExpValue::Numeric(julian_, TExpType::Date);
    }
    void Render(std::string& out) const override;
    bool Constant() const override { return true; }

private:
    int32_t julian_;
};

class TExpBlnLit : public TExpNode {
public:
    explicit TExpBlnLit(bool value) : value_(value) {}
    TExpValue Evaluate(TExpContext&) override { return TExpValue::Boolean(value_); }
    void Render(std::string& out) const override { out += value_ ? ".T." : ".F."; }
    bool Constant() const override { return true; }

private:
    bool value_;
};
