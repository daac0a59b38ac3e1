#pragma once
// How the record layer tells the index layer about record writes: after an
// append or update has reached the table file, every registered observer gets
// the record number and the record bytes (deletion flag first, record length
// bytes, deciphered). For an update it also gets the record as it was read
// before the change, so it can compare old and new keys. Marking a record
// deleted or recalling it is an update like any other.
//
// Just before the record bytes go to the table file, observers are told the
// record number (RecordWriting), so that one can note a write is under way
// until its own work for it is done.

#include <string_view>

class TRecordObserver {
public:
    virtual ~TRecordObserver() = default;
    virtual void RecordWriting(int /*recNo*/) {}
    virtual void RecordAppended(int recNo, std::string_view record) = 0;
    virtual void RecordUpdated(int recNo, std::string_view oldRecord,
                               std::string_view newRecord) = 0;
};
