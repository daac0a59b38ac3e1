#pragma once
// The values the supplier's control lists ("params.inf", "clients.inf" and
// each client's own file) put into PARAMS and CLIENTS are checked before they
// are stored: a count, pause, port, sum or date outside its range, a number
// that is not a number, and an order-number mask that would not make a plain
// file name are refused one by one, so the value stored before stays. The
// other lines pass as they are.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Why the value cannot be stored into the PARAMS or CLIENTS field, as a
// Russian phrase ("допустимо от 1 до 99"), or nothing when it can. Fields
// without a rule take any value.
std::optional<std::string> SupplierValueFault(std::string_view field, std::string_view value);

// Why the order-number mask cannot make a number that is a plain file name
// in the orders folder (see common/PlainFileName.h; a dot is refused too, it
// would be taken for an extension), or nothing when it can.
std::optional<std::string> NumberMaskFault(std::string_view mask);

// The lines whose values pass; each refused one adds a line
// "Отклонено значение поставщика KEY=value: reason" to refusals.
std::vector<std::string> AcceptedSupplierLines(const std::vector<std::string>& lines,
                                               std::vector<std::string>& refusals);
