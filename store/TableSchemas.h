#pragma once
// The field lists (NAME;T;LEN;DEC) of the tables an installation ships and of
// the supplier's tables as this installer makes them. The program relies only
// on the fields' kinds; the widths are the ones a supplier would choose.

#include <string>
#include <vector>

namespace TableSchemas {

const std::vector<std::string>& Params();
const std::vector<std::string>& Clients();
const std::vector<std::string>& ArchivH();
const std::vector<std::string>& Archiv();
const std::vector<std::string>& Filters();
const std::vector<std::string>& Types();
const std::vector<std::string>& Info();
// The price table (the price file and every order table).
const std::vector<std::string>& Price();

}  // namespace TableSchemas
