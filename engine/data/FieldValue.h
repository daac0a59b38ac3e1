#pragma once
// A field value of any type, or null: what TField::Value gives and takes, and
// what a concrete cursor exchanges with the dataset for one field.
//
// Date and date-time values are days since 30 December 1899 with the time of
// day as the fraction (the framework's date-time number); they have their own
// kind so that a variant keeps telling a date from a number.

#include <concepts>
#include <cstdint>
#include <string>
#include <variant>

class TFieldValue {
public:
    enum class Kind { Null, Boolean, Integer, Float, DateTime, String };

    TFieldValue() = default;
    TFieldValue(bool value) : value_(value) {}
    template <std::integral T>
    requires(!std::same_as<T, bool>) TFieldValue(T value) : value_(static_cast<int64_t>(value)) {}
    TFieldValue(double value) : value_(value) {}
    TFieldValue(std::string value) : value_(std::move(value)) {}
    TFieldValue(const char* value) : value_(std::string(value)) {}
    static TFieldValue DateTime(double days) {
        TFieldValue result;
        result.value_ = DateTimeValue{days};
        return result;
    }

    Kind kind() const { return static_cast<Kind>(value_.index()); }
    bool IsNull() const { return kind() == Kind::Null; }

    // The stored value of the matching kind. REQUIRES: kind() is that kind
    // (Number() also takes Integer and DateTime).
    bool Boolean() const { return std::get<bool>(value_); }
    int64_t Integer() const { return std::get<int64_t>(value_); }
    double Number() const;
    const std::string& Text() const { return std::get<std::string>(value_); }

    bool operator==(const TFieldValue& other) const = default;

private:
    struct DateTimeValue {
        double days;
        bool operator==(const DateTimeValue&) const = default;
    };
    std::variant<std::monostate, bool, int64_t, double, DateTimeValue, std::string> value_;
};
