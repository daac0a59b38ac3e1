#pragma once
// A table field as an expression variable: reads the field of the record the
// evaluation runs against. C yields its bytes untrimmed (Text), D its day
// number (Date, 0 when blank), N and F their number (Number), L its logical
// (Boolean), M the memo text (Text); the binary types of Visual FoxPro: I, Y
// and the double B (type 'O' here) their number (Number),
// T its day number with the time as fraction (DateTime, 0 when blank); other
// types their raw bytes (Memo).

#include "engine/expr/ExpUserDefFieldVar.h"

class TExpTableField : public TUserDefFieldVar {
public:
    // names: "NAME" or "NAME;TABLE.NAME"; index: 0-based field number.
    TExpTableField(std::string names, int index, char type, int width, int decimals);

    TExpValue Evaluate(TExpContext& context, std::string& buffer) override;

    int Index() const { return index_; }
    char Type() const { return type_; }

private:
    int index_;
    char type_;
};
