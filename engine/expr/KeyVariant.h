#pragma once
// The value of an index key expression as the index layer receives it: the
// expression handler's key form stores Text as text, Number and DateTime as a
// double, Date as a day number and Boolean as a boolean; any other result
// type gives an empty key. The index layer marks the key of a Visual FoxPro
// integer or date-time field alone as Integer or DateTime, which FoxPro keys
// in forms of their own.

#include <cstdint>
#include <string>

struct TKeyVariant {
    enum class Kind { Empty, Text, Number, Date, Boolean, Integer, DateTime };

    Kind kind = Kind::Empty;
    std::string text;     // Kind::Text: the stored bytes
    double number = 0;    // Kind::Number, Integer and DateTime
    int32_t date = 0;     // Kind::Date: Julian day number, 0 = empty
    bool boolean = false; // Kind::Boolean
    // Keys of a nullable field in Visual FoxPro tags begin with a flag byte:
    // -1 no flag, 0 the field is null, 1 it holds a value.
    int nullFlag = -1;
};
