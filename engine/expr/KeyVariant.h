#pragma once
// The value of an index key expression as the index layer receives it: the
// expression handler's key form stores Text as text, Number as a double,
// Integer (a Visual FoxPro integer field) and DateTime (a day number with the
// time as fraction) as a double of their own kind, Date as a day number and
// Boolean as a boolean; any other result type gives an empty key.

#include <cstdint>
#include <string>

struct TKeyVariant {
    enum class Kind { Empty, Text, Number, Date, Boolean, Integer, DateTime };

    Kind kind = Kind::Empty;
    std::string text;     // Kind::Text: the stored bytes
    double number = 0;    // Kind::Number, Integer and DateTime
    int32_t date = 0;     // Kind::Date: Julian day number, 0 = empty
    bool boolean = false; // Kind::Boolean
};
