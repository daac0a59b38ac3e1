/*
 * Holds the PARAMS table exclusively for the lifetime of a TParamsHold object. When the exclusive
 * open fails, the table is reopened shared where possible and an exception is thrown.
 */
#include "exchange/ParamsHold.h"

#include "common/Exceptions.h"
#include "engine/data/DbfDataSet.h"

namespace {

void Reopen(TDbfDataSet& params, bool exclusive) {
    params.Close();
    params.SetExclusive(exclusive);
    params.Open();
}

}  // namespace

TParamsHold::TParamsHold(TDbfDataSet& params) : params_(params) {
    try {
        Reopen(params_, true);
    } catch (const Exception&) {
        try {
            Reopen(params_, false);
        } catch (const Exception&) {
            // Held for itself by the other program: closed until it lets go.
        }
        throw Exception("Обмен информацией должен проводиться монопольно");
    }
}

TParamsHold::~TParamsHold() {
    try {
        // Any failure here is swallowed, so the destructor never throws.
        Reopen(params_, false);
    } catch (const Exception&) {
    }
}
