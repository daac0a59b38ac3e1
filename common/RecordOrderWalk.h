#pragma once
// A table walked in record order: its tag is switched off for the lifetime of
// the object; then an edit left open is cancelled and the tag and the current
// record come back, also after a failure (whose error stays the one reported).

#include <string>

#include "engine/data/DataSet.h"

class TDbfDataSet;

class TRecordOrderWalk {
public:
    explicit TRecordOrderWalk(TDbfDataSet& table);
    ~TRecordOrderWalk();
    TRecordOrderWalk(const TRecordOrderWalk&) = delete;
    TRecordOrderWalk& operator=(const TRecordOrderWalk&) = delete;

private:
    TDbfDataSet& table_;
    std::string tag_;
    TBookmark position_;
};
