#include "store/SupplierValues.h"

#include <cmath>

#include "common/DateTime.h"
#include "common/FixedFormat.h"
#include "common/PlainFileName.h"
#include "engine/text/TextCase.h"

namespace {

struct TRange {
    const char* field;
    double low;
    double high;
};

// The numeric settings the supplier may set and the values that make sense
// for them (each also fits its field's width).
constexpr TRange kRanges[] = {
    {"CONN_COUNT", 1, 99},          // attempts of a session
    {"CONN_PAUSE", 0, 3600},        // seconds between attempts
    {"HTTP_PORT", 0, 65535},        // 0: the scheme's own port
    {"OLD_PERIOD", 0, 99999},       // days the archive keeps sent orders
    {"MIN_SUM", 0, 999999999},      // the least order sum
    {"OFFICE_ID", 0, 99999},
    {"FORCOUNT", -9999, 99999},     // markup in per cent
    {"DELAY", 0, 99999},            // days of deferred payment
    {"RET_FORCT", -999.99, 999.99},
    {"ORDER_NUMB", 0, 99999999},    // the order counter
};

// Dates the supplier may set; outside these years a date is a mistake.
constexpr const char* kDates[] = {"MESS_DATE"};
constexpr int kFirstYear = 1980;
constexpr int kLastYear = 2100;

std::string Trim(std::string_view text) {
    size_t begin = 0, end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t' ||
                           text[end - 1] == '\r' || text[end - 1] == '\n'))
        --end;
    return std::string(text.substr(begin, end - begin));
}

std::string Number(double value) {
    return FixedFormat::FloatToStr(value);
}

}  // namespace

std::optional<std::string> NumberMaskFault(std::string_view mask) {
    // Each run of "c", "n" or "o" becomes digits; every other character stays.
    std::string sample;
    for (char c : Trim(mask)) {
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        sample += (lower == 'c' || lower == 'n' || lower == 'o') ? '0' : c;
    }
    if (sample.empty()) return "маска номера заказа пуста";
    if (auto fault = PlainFileNameFault(sample)) return "маска номера заказа: " + *fault;
    if (sample.find('.') != std::string::npos) return "маска номера заказа содержит точку";
    return std::nullopt;
}

std::optional<std::string> SupplierValueFault(std::string_view field, std::string_view value) {
    const std::string name = UpperCaseText(Trim(field));
    const std::string text = Trim(value);
    if (name == "NUMB_MASK") return NumberMaskFault(text);
    for (const TRange& range : kRanges) {
        if (name != range.field) continue;
        double number = 0;
        if (!FixedFormat::TryStrToFloat(text, number) || !std::isfinite(number))
            return std::string("не число");
        if (number < range.low || number > range.high)
            return "допустимо от " + Number(range.low) + " до " + Number(range.high);
        if (range.low == std::floor(range.low) && range.high == std::floor(range.high) &&
            number != std::floor(number))
            return std::string("допустимо только целое число");
        return std::nullopt;
    }
    for (const char* date : kDates) {
        if (name != date) continue;
        if (text.empty()) return std::nullopt;  // an empty date clears it
        TDateTime when = 0;
        if (!FixedFormat::TryStrToDate(text, when)) return std::string("не дата");
        TDateTimeParts parts;
        const int year = TryDecodeDateTime(when, parts) ? parts.year : 0;
        if (year < kFirstYear || year > kLastYear)
            return "допустимы годы от " + std::to_string(kFirstYear) + " до " +
                   std::to_string(kLastYear);
        return std::nullopt;
    }
    return std::nullopt;
}

std::vector<std::string> AcceptedSupplierLines(const std::vector<std::string>& lines,
                                               std::vector<std::string>& refusals) {
    std::vector<std::string> accepted;
    accepted.reserve(lines.size());
    for (const std::string& line : lines) {
        const size_t equals = line.find('=');
        if (equals != std::string::npos) {
            const std::string_view key = std::string_view(line).substr(0, equals);
            const std::string_view value = std::string_view(line).substr(equals + 1);
            if (auto fault = SupplierValueFault(key, value)) {
                refusals.push_back("Отклонено значение поставщика " + Trim(key) + "=" +
                                   EscapedName(Trim(value)) + ": " + *fault);
                continue;
            }
        }
        accepted.push_back(line);
    }
    return accepted;
}
