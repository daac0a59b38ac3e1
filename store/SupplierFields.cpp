#include "store/SupplierFields.h"

namespace SupplierFields {

const std::vector<TRequiredField>& Filters() {
    static const std::vector<TRequiredField> fields{
        {"ID", kNumber}, {"NAME", "C"}, {"EXPRESSION", "C"}};
    return fields;
}

const std::vector<TRequiredField>& Types() {
    static const std::vector<TRequiredField> fields{
        {"TYPE", kNumber}, {"FONT_COLOR", kNumber}, {"BACK_COLOR", kNumber}};
    return fields;
}

const std::vector<TRequiredField>& Info() {
    static const std::vector<TRequiredField> fields{{"ID", "C"}, {"INFO", "M"}};
    return fields;
}

// What the order table, the grid, the box rule, the archive and the sending
// read by name. ARTICLE is looked up only when present (quick order), and the
// price formula names whatever fields the supplier gives it.
const std::vector<TRequiredField>& Price() {
    static const std::vector<TRequiredField> fields{
        {"ID", "C"},       {"NAME", "C"},    {"ORDER", kNumber},   {"PRICE", kNumber},
        {"BOX", kNumber},  {"BOX_MULT", "L"}, {"TYPE", kNumber},   {"COUNTRY", "C"},
        {"REST", kNumber}, {"IMAGE", "C"},
    };
    return fields;
}

}  // namespace SupplierFields
