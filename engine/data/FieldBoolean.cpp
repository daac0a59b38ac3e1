/*
 * Converts a logical field to and from text: reads give "True", "False" or empty text for null,
 * and writes take a trimmed, case-insensitive leading part of either word.
 */
#include "engine/data/FieldBoolean.h"

#include "engine/base/Exception.h"
#include "engine/base/MessageFormat.h"

namespace {

// True when text is a non-empty leading part of word, ignoring ASCII case.
bool IsPrefixOf(const std::string& text, const char* word) {
    size_t i = 0;
    for (; i < text.size(); ++i) {
        // Text longer than the word cannot be a prefix of it: "trues" fails here.
        if (word[i] == '\0') return false;
        char c = text[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        char w = word[i];
        if (w >= 'a' && w <= 'z') w = static_cast<char>(w - 'a' + 'A');
        if (c != w) return false;
    }
    // Empty text is never a prefix, so the caller has to handle blank input first.
    return i > 0;
}

}  // namespace

TBooleanField::TBooleanField(std::string name, TFieldKind kind)
    : TField(std::move(name), ftBoolean, 0, kind) {}

std::string TBooleanField::GetAsString() const {
    const TFieldValue value = GetData();
    if (value.IsNull()) return std::string();
    return value.Boolean() ? "True" : "False";
}

void TBooleanField::SetAsStringImpl(const std::string& value) {
    // All-blank or empty input clears the field instead of raising.
    const size_t first = value.find_first_not_of(' ');
    if (first == std::string::npos) {
        SetData(TFieldValue());
        return;
    }
    const std::string text = value.substr(first, value.find_last_not_of(' ') - first + 1);
    // "True" is tested first, so " t " stores true and "fa" stores false; anything else raises
    // with the untrimmed input in the message.
    if (IsPrefixOf(text, "True")) {
        SetData(true);
    } else if (IsPrefixOf(text, "False")) {
        SetData(false);
    } else {
        throw EDatabaseError(FormatMessage("'%s' is not a valid boolean value", value.c_str()));
    }
}

bool TBooleanField::GetAsBoolean() const {
    const TFieldValue value = GetData();
    // Null reads as false.
    return !value.IsNull() && value.Boolean();
}

void TBooleanField::SetAsBooleanImpl(bool value) {
    SetData(value);
}
