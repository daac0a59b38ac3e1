#pragma once
// The fields the program reads from each table the supplier sends, with the
// kinds it can read them as. A received table must hold at least these; any
// other field is the supplier's own business. Widths are not checked: the
// program reads values, not layouts.

#include <string_view>
#include <vector>

struct TRequiredField {
    std::string_view name;
    // The DBF field kinds accepted ("C", "L", "M", or several for numbers).
    std::string_view kinds;
};

namespace SupplierFields {

// Kinds a number may be stored as.
inline constexpr std::string_view kNumber = "NFIBY";

const std::vector<TRequiredField>& Filters();
const std::vector<TRequiredField>& Types();
const std::vector<TRequiredField>& Info();
// A price list (the price file every order table is copied from).
const std::vector<TRequiredField>& Price();

}  // namespace SupplierFields
