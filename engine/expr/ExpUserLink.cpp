/*
 * Builds a table's registry from its TExpTableAccess: each field becomes a TExpTableField under
 * its bare and table-qualified names, then the table functions are added. Lookups fall back to the
 * long field names of a database container.
 */
#include "engine/expr/ExpUserLink.h"

#include "engine/expr/ExpFunctions.h"
#include "engine/expr/ExpNames.h"
#include "engine/expr/ExpTableAccess.h"
#include "engine/expr/ExpTableField.h"

TExpUserLink::TExpUserLink(const TExpTableAccess* table) : table_(table) {
    // With no table the link holds no fields and no table functions, only what the program adds
    // later.
    if (table_ == nullptr) return;
    translateASCII_ = table_->TranslateASCII();
    const std::string tableName = ExpNormalName(table_->TableName());
    for (int i = 0; i < table_->FieldCount(); ++i) {
        const std::string field = ExpNormalName(table_->FieldName(i));
        std::string names = field;
        // A table with an empty name registers its fields under the bare name only.
        if (!tableName.empty()) names += ";" + tableName + "." + field;
        // A binary B field is a double; 'O' tells it from a memo block.
        // I, Y and T are values only in their binary encodings; otherwise
        // they stay raw bytes.
        char type = table_->FieldType(i);
        // 'O' is the letter TExpTableField reads as a double; '?' falls to its raw-bytes case.
        if (type == 'B' && table_->FieldBinary(i)) type = 'O';
        if ((type == 'I' || type == 'Y' || type == 'T') && !table_->FieldBinary(i)) type = '?';
        AddVariable(std::make_shared<TExpTableField>(names, i, type, table_->FieldWidth(i),
                                                     table_->FieldDecimals(i)));
    }
    ExpAddTableFunctions(*this);
}

std::shared_ptr<TUserDefFieldVar> TExpUserLink::FindVariable(std::string_view name) const {
    std::shared_ptr<TUserDefFieldVar> found = TExpRegistry::FindVariable(name);
    // Registered names win; long names are tried only when nothing is registered under the name.
    if (found || table_ == nullptr) return found;
    const std::string tableName = ExpNormalName(table_->TableName());
    std::string_view prefix;
    std::string_view field = name;
    // A "TABLE." prefix is split off only when something follows it, and it is kept, so the entry
    // found is the qualified short name: PRICE.<long name> becomes PRICE.<stored name>.
    if (!tableName.empty() && name.size() > tableName.size() + 1 &&
        name.substr(0, tableName.size()) == tableName && name[tableName.size()] == '.') {
        prefix = name.substr(0, tableName.size() + 1);
        field = name.substr(prefix.size());
    }
    const int index = table_->FieldOfLongName(field);
    if (index < 0) return nullptr;
    return TExpRegistry::FindVariable(std::string(prefix) +
                                      ExpNormalName(table_->FieldName(index)));
}
