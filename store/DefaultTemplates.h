#pragma once
// The report templates a new data folder starts with ("Order.frf",
// "Price.frf", "Archiv.frf"): HTML pages with Mustache tags, built into the
// program from share/templates so that every installation gets them.

#include <string_view>
#include <vector>

struct TDefaultTemplate {
    std::string_view name;   // the file name in the data folder
    std::string_view bytes;  // UTF-8 HTML
};

const std::vector<TDefaultTemplate>& DefaultTemplates();
