#pragma once
// A quick-order list: lines of a goods code and a quantity, pasted from a
// spreadsheet or typed, or read from a CSV, workbook or DBF file. This unit
// turns text into entries (code and quantity text per line) and reads the
// quantities; matching them against the open order is QuickOrderMatch.h.
//
// One line of text holds a code and a quantity:
// - with a tab or ";" the line is split there (double quotes around a field
//   keep a separator inside it); the code is the first non-empty field, the
//   quantity the last one, so a middle column such as a name is skipped;
// - otherwise, with a blank, the quantity is the last blank-separated word
//   and the code everything before it (an article may hold blanks); a ","
//   at the end of the code or the start of the quantity is a separator;
// - otherwise, with a ",", the code is the text before the first one and the
//   quantity the rest, so "A1,2,5" reads 2,5;
// - a line of one word has a code and no quantity.
// Blanks (also no-break spaces) around fields are dropped; empty lines are
// skipped. The first line is a title and skipped when it has two fields and
// neither holds a digit ("Код;Количество").
//
// Binary garbage never breaks the reading: control characters and bytes that
// are not UTF-8 show as "?", and a field longer than kQuickOrderFieldLimit
// bytes is cut.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One line as read: its number in the source (1-based) and the two fields as
// text (UTF-8, trimmed, possibly empty).
struct TQuickOrderEntry {
    int line = 0;
    std::string code;
    std::string quantity;
};

// The longest code or quantity text kept from one field.
inline constexpr size_t kQuickOrderFieldLimit = 100;
// The largest quantity an order row takes.
inline constexpr int64_t kQuickOrderMaxQuantity = 999999;

// Reasons a line is not written; the texts the preview shows.
inline constexpr std::string_view kReasonCodeNotFound = "код не найден";
inline constexpr std::string_view kReasonNotANumber = "количество не число";
inline constexpr std::string_view kReasonTooLarge = "количество больше 999999";
inline constexpr std::string_view kReasonNegative = "количество меньше 0";
inline constexpr std::string_view kReasonFraction = "количество не целое";
// "не кратно упаковке N", N being the row's BOX.
std::string ReasonNotBoxMultiple(int64_t box);

// The lines of a text (UTF-8; "\r\n", "\n" or "\r" end a line).
std::vector<TQuickOrderEntry> ParseQuickOrderText(std::string_view text);

// The bytes of a text file as UTF-8: a UTF-8 byte-order mark is dropped;
// bytes that are valid UTF-8 are taken as such, anything else is read as
// Windows-1251.
std::string DecodeListText(std::string_view bytes);
// True when the bytes look like text: no zero bytes and few other control
// characters (a file that only pretends to be a list is refused).
bool LooksLikeText(std::string_view bytes);

// A quantity read from its text: the number, or the reason it is not one.
// Accepts an optional sign, a decimal point or comma and blanks inside the
// digits ("1 000"); "12,0" is 12. Above kQuickOrderMaxQuantity gives
// kReasonTooLarge (the value is then clamped to kQuickOrderMaxQuantity + 1).
struct TQuickQuantity {
    int64_t value = 0;
    std::string_view reason;  // empty when value is good
};
TQuickQuantity ReadQuickQuantity(std::string_view text);

// Text fit to show in a preview: control characters and malformed UTF-8 as
// "?", cut to kQuickOrderFieldLimit bytes on a character boundary.
std::string ShowableText(std::string_view text);
