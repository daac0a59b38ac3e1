#pragma once
// The expression language's view of one open table: a registry with every
// field under its name and under "TABLE.NAME" (TABLE->NAME reaches the same
// entry), the table functions RECNO, DELETED, BOF, EOF, TYPE and FIELDNO,
// and whatever variables the program adds (FORCOUNT...). It also carries the
// table's TranslateASCII setting (UPPER and LOWER work through ANSI on OEM
// text) and the default width of STR.
//
// The link keeps a pointer to the table access; both must outlive every
// handler compiled against the link.

#include "engine/expr/ExpRegistry.h"

class TExpTableAccess;

class TExpUserLink : public TExpRegistry {
public:
    // table may be null: a link with user variables only.
    explicit TExpUserLink(const TExpTableAccess* table);

    const TExpTableAccess* Table() const { return table_; }

    bool TranslateASCII() const { return translateASCII_; }
    void SetTranslateASCII(bool value) { translateASCII_ = value; }

    // The registry's lookup, and for tables of a database container a field's
    // long name, alone or after "TABLE.", for the field it stands for.
    std::shared_ptr<TUserDefFieldVar> FindVariable(std::string_view name) const;

    int StrWidth() const { return strWidth_; }
    void SetStrWidth(int width) { strWidth_ = width; }

private:
    const TExpTableAccess* table_;
    bool translateASCII_ = false;
    int strWidth_ = 10;
};
