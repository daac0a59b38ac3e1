#pragma once
// The question about the price list at the first activation: a price file
// older than today or a missing one is offered to be fetched anew.

#include <filesystem>
#include <string>

#include "common/DateTime.h"

// "Прайс-лист устарел: dd.mm.yyyy" when the file's date is before today,
// "Прайс-лист не найден." when it does not exist, empty otherwise.
std::string PriceFreshnessText(const std::filesystem::path& priceFile, TDateTime today);
