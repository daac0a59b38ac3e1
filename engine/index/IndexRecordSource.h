#pragma once
// What the index layer reads of the table it indexes: the record count, a fast
// scan of every record in physical order (tags are built from it and checked
// against it), and one record by number. The record layer implements it over
// its table file; tests implement it over a plain DBF reader.
//
// Records are passed as stored: deletion flag first, record length bytes,
// deciphered. Deleted records are included everywhere.

#include <functional>
#include <string>
#include <string_view>

class TIndexRecordSource {
public:
    virtual ~TIndexRecordSource() = default;

    // Upper-case file name without folder and extension, for messages.
    virtual std::string TableName() const = 0;
    virtual int RecordCount() = 0;
    // Calls visit(recNo, record) for records 1..RecordCount() in order. The
    // record bytes are valid only during the call.
    virtual void ScanRecords(const std::function<void(int, std::string_view)>& visit) = 0;
    // Reads record recNo (1-based) into record.
    virtual void ReadRecord(int recNo, std::string& record) = 0;
};
