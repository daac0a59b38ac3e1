#pragma once
// The value of an expression node: a type code and the value it carries.
// Text is a view: it points into the record buffer, a literal or the
// producing node's own buffer, and stays valid until that node (or the
// record) is evaluated again. Everything in the numeric family (Number,
// Integer, Date, DateTime) travels as a double.

#include <cstdint>
#include <string_view>

enum class TExpType : uint8_t {
    Unknown = 0,
    Empty = 1,  // no value: a missing argument, an undefined variable
    Any = 2,    // only as a requirement when fetching arguments
    Text = 3,
    Number = 4,
    Integer = 5,
    Date = 6,  // Julian day number; kExpNoDate for "no date"
    DateTime = 7,
    Boolean = 8,
    Memo = 9,  // raw bytes of fields that are neither text nor numbers
    Pointer = 10,
};

// A date value that stands for "no date" (CTOD of an empty text).
inline constexpr double kExpNoDate = 1e100;

// The name of a type code as messages show it; "Invalid Value" above 10.
const char* ExpTypeName(int code);
inline const char* ExpTypeName(TExpType type) {
    return ExpTypeName(static_cast<int>(type));
}

// Number, Integer, Date and DateTime mix freely in operators and arguments.
inline bool ExpIsNumeric(TExpType type) {
    return type >= TExpType::Number && type <= TExpType::DateTime;
}
inline bool ExpIsText(TExpType type) {
    return type == TExpType::Text || type == TExpType::Memo;
}

struct TExpValue {
    TExpType type = TExpType::Unknown;
    bool boolean = false;
    double number = 0;
    std::string_view text;

    static TExpValue Empty() { return Make(TExpType::Empty); }
    static TExpValue Boolean(bool value) {
        TExpValue v = Make(TExpType::Boolean);
        v.boolean = value;
        return v;
    }
    static TExpValue Numeric(double value, TExpType type = TExpType::Number) {
        TExpValue v = Make(type);
        v.number = value;
        return v;
    }
    static TExpValue Text(std::string_view value, TExpType type = TExpType::Text) {
        TExpValue v = Make(type);
        v.text = value;
        return v;
    }

private:
    static TExpValue Make(TExpType type) {
        TExpValue v;
        v.type = type;
        return v;
    }
};
