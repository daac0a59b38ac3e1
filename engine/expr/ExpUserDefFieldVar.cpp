/*
 * Splits a variable's stored name into the names it is registered under, and gives the base
 * variable's value.
 */
#include "engine/expr/ExpUserDefFieldVar.h"

#include "engine/expr/ExpNames.h"

std::vector<std::string> TUserDefFieldVar::Names() const {
    std::vector<std::string> names;
    size_t begin = 0;
    // Runs up to begin == size so the text after the last ';' is taken too: "A;;B" yields A and B,
    // the empty middle part dropped.
    while (begin <= name_.size()) {
        size_t end = name_.find(';', begin);
        if (end == std::string::npos) end = name_.size();
        std::string one = ExpNormalName(std::string_view(name_).substr(begin, end - begin));
        if (!one.empty()) names.push_back(std::move(one));
        begin = end + 1;
    }
    return names;
}

TExpValue TUserDefFieldVar::Evaluate(TExpContext&, std::string&) {
    return TExpValue::Empty();
}
