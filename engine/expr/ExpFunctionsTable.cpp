// The table functions every link registers: they read the position and the
// field list of the record the evaluation runs against.

#include "engine/base/Exception.h"
#include "engine/expr/ExpFunctions.h"
#include "engine/expr/ExpNames.h"
#include "engine/expr/ExpTableAccess.h"
#include "engine/base/MessageFormat.h"

namespace {

// Every table function reaches the record through this, so a context without a record raises
// instead of being dereferenced; Evaluate() passes a null record when the handler has no link.
const TExpTableAccess& Record(TExpFunction& c) {
    const TExpTableAccess* record = c.Context().record;
    if (record == nullptr) throw EDbfExpression("A table is not assigned to this object");
    return *record;
}

// The 0-based index of the field named by the first argument.
int FieldIndex(TExpFunction& c) {
    // The argument and each field name go through the same ExpNormalName, so names match whenever
    // that normalisation makes them equal. The search is linear, the lowest matching index wins,
    // and an unknown name raises.
    const std::string name = ExpNormalName(c.Argument(0, TExpType::Text).text);
    const TExpTableAccess& record = Record(c);
    for (int i = 0; i < record.FieldCount(); ++i)
        if (ExpNormalName(record.FieldName(i)) == name) return i;
    throw EDbfExpression(FormatMessage("Field/variable %s is unknown", name.c_str()));
}

TExpValue RecNo(TExpFunction& c) {
    return TExpValue::Numeric(Record(c).RecNo());
}
TExpValue Deleted(TExpFunction& c) {
    return TExpValue::Boolean(Record(c).Deleted());
}
TExpValue Bof(TExpFunction& c) {
    return TExpValue::Boolean(Record(c).Bof());
}
TExpValue Eof(TExpFunction& c) {
    return TExpValue::Boolean(Record(c).Eof());
}

TExpValue Type(TExpFunction& c) {
    const int index = FieldIndex(c);
    *c.ReserveText(1) = Record(c).FieldType(index);
    return c.TextResult();
}

TExpValue FieldNo(TExpFunction& c) {
    // FieldIndex is 0-based and FIELDNO is 1-based, so the first field gives 1.
    return TExpValue::Numeric(FieldIndex(c) + 1);
}

}  // namespace

void ExpAddTableFunctions(TExpRegistry& registry) {
    ExpAddBuiltins(registry, {{"RECNO", RecNo},
                              {"DELETED", Deleted},
                              {"BOF", Bof},
                              {"EOF", Eof},
                              {"TYPE", Type},
                              {"FIELDNO", FieldNo}});
}
