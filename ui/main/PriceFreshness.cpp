/*
 * Returns the notice for a missing or older price file, and an empty string when the file's date
 * is today or later. An error while checking the file counts as missing, since is_regular_file
 * with an error code then returns false.
 */
#include "ui/main/PriceFreshness.h"

#include <system_error>

#include "common/FileHelpers.h"
#include "common/FixedFormat.h"

std::string PriceFreshnessText(const std::filesystem::path& priceFile, TDateTime today) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(priceFile, ec)) return "Прайс-лист не найден.";
    const TDateTime date = DateOf(FileDateOf(priceFile));
    if (date < DateOf(today)) return "Прайс-лист устарел: " + FixedFormat::DateToStr(date);
    return {};
}
