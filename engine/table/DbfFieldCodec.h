#pragma once
// Reading and writing one field's value in a record buffer, by the field's
// type: text-stored C, N, F, D, L, M, B, G fields and the binary encodings of
// version 0x30 tables. The functions work on stored bytes only (no code-page
// translation) and never touch the memo file: the memo text of M fields is
// the record view's business, these functions see only the block number.
//
// REQUIRES for every function: record points to a buffer holding at least
// field.position + field.width bytes.
// Errors raise EDbfError with the record layer's messages; tableName is the
// upper-case table name used in the "table->field" arguments.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/table/DbfField.h"

// The field's bytes, in place.
std::string_view GetFieldRaw(const TDbfField& field, const char* record);
// Text that some writers leave in an empty or overflowed numeric field: no
// digit, only points, stars and signs ("   .   ", "*****"). It reads as an
// empty value: 0 as a number, blank as display text.
bool IsDigitlessNumberText(std::string_view text);
// N, F (text), B, G, M (block numbers), I, Y and the double B of version 0x30.
// Blank and digitless text is 0. "Field %s is the incorrect type" for other types,
// "Invalid numeric value in field %s" for text that is not a number.
double GetFieldNumber(const TDbfField& field, const char* record, std::string_view tableName);
// D fields: Julian day number, 0 for blank or "00000000", 2415019 for eight
// digits that are no calendar date; other text is read as a short date
// ("Invalid date in field %s" when it is not one).
int32_t GetFieldDate(const TDbfField& field, const char* record, std::string_view tableName);
// L fields: true for T t Y y J j, false for anything else.
bool GetFieldLogical(const TDbfField& field, const char* record);
// T fields of version 0x30 tables: the day number and the milliseconds since
// midnight; both 0 when empty. As one number: (day - 1721425) x 86400000 + ms.
void GetFieldDateTime(const TDbfField& field, const char* record, int32_t& julian,
                      int32_t& milliseconds);
double GetFieldDateTimeMs(const TDbfField& field, const char* record);
// As a Julian day number with the time of day as its fraction; 0 when empty.
double GetFieldDateTimeDays(const TDbfField& field, const char* record);
// The memo block number of an M, B or G field; 0 when there is none.
int64_t GetFieldBlock(const TDbfField& field, const char* record, std::string_view tableName);
// The display text: C trimmed of trailing blanks, N and F trimmed (blank shown
// as 0 in the field's format, digitless text as ""), D as "dd.mm.yyyy" (ten blanks when empty),
// L "T" or "F", B "--BINARY--" / "--binary--", G "-GENERAL--" / "-general--".
// For M fields this is the block number text: the record view supplies the memo.
std::string GetFieldFormatted(const TDbfField& field, const char* record,
                              std::string_view tableName);

// Text into the field: left-aligned for C, D and L, right-aligned for the
// others, blank-padded and cut to the width.
void PutFieldRaw(const TDbfField& field, char* record, std::string_view text);
// A number in the field's format ("numeric value too big in field %s" when
// wider than the field); binary encodings for version 0x30 fields.
// "Field %s is the incorrect type" for C, D and L fields.
void PutFieldNumber(const TDbfField& field, char* record, double value);
// "T" or "F". "Invalid Logical value for field %s" for a non-L field.
void PutFieldLogical(const TDbfField& field, char* record, bool value);
// "yyyymmdd", eight blanks for day 0; "Invalid Date value for field %s" for
// day -1. T fields get the day at midnight.
void PutFieldDate(const TDbfField& field, char* record, int32_t julian);
// T fields of version 0x30 tables.
void PutFieldDateTime(const TDbfField& field, char* record, int32_t julian, int32_t milliseconds);
// Display text into the field, parsed by type (D as a date, L as a truth
// value, N and F as numbers); other types take the text as it is.
// REQUIRES: field.type is not M with a memo file (store memos through the view).
void PutFieldFormatted(const TDbfField& field, char* record, std::string_view text);

// A new record: all blanks, N and F fields the number 0, binary fields zero.
// REQUIRES: record holds recordLength bytes covering every field.
void BlankRecordBuffer(const TDbfField* fields, int fieldCount, char* record, int recordLength);
