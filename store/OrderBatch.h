#pragma once
// Many quantities written into the open order as one batch.

#include <optional>

#include "common/DataSetHelpers.h"
#include "engine/data/TableHandler.h"
#include "engine/data/TableWriteBatch.h"
#include "store/DModule.h"

// The order table's batch settings for the lifetime of the object: controls
// disabled, totals held, the table and its indexes locked once for all the
// rows, one flush at the end.
class TOrderBatch {
public:
    explicit TOrderBatch(TDM& dm)
        : dm_(dm), disabled_(dm.hdsOrder), autoFlush_(dm.hdsOrder.AutoFlush()) {
        dm_.HoldTotals(true);
        dm_.hdsOrder.SetAutoFlush(false);
        try {
            locks_.emplace(*dm_.hdsOrder.Handler());
        } catch (...) {
            // The rows then lock one by one.
        }
    }
    ~TOrderBatch() {
        locks_.reset();
        try {
            if (dm_.hdsOrder.Active()) dm_.hdsOrder.FlushTable();
        } catch (...) {
        }
        try {
            dm_.hdsOrder.SetAutoFlush(autoFlush_);
        } catch (...) {
        }
        try {
            dm_.HoldTotals(false);
        } catch (...) {
        }
    }
    TOrderBatch(const TOrderBatch&) = delete;
    TOrderBatch& operator=(const TOrderBatch&) = delete;

private:
    TDM& dm_;
    TControlsDisabled disabled_;
    bool autoFlush_;
    std::optional<TTableWriteBatch> locks_;
};
