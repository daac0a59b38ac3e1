/*
 * An in-memory TExpTableAccess for tests of the expression language. The constructor parses each
 * "NAME;T;LEN;DEC" line into a Field with its byte offset after a one-byte deletion flag. Append
 * puts values into a blank record through Put and keeps memo values in a map keyed by record and
 * field index. Go moves the current record, and the getters read that record's bytes by offset and
 * convert numbers, dates and logicals from them. Off-record positions read a blank buffer, while
 * SetBytes and SetDeleted need a real current record.
 */
#pragma once
// An in-memory table for tests of the expression language and of what builds
// on it: fields declared as "NAME;T;LEN;DEC", records kept as the bytes a DBF
// record holds (deletion flag first), read back with the record layer's
// rules for getting a value. Memo fields hold their text per record.

#include <charconv>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/text/DbfDate.h"
#include "engine/base/Exception.h"
#include "engine/expr/ExpTableAccess.h"
#include "engine/base/MessageFormat.h"

class TFakeTable : public TExpTableAccess {
public:
    // offset is where the field's bytes start inside a record string; memo fields still take width
    // bytes, which Append leaves blank.
    struct Field {
        std::string name;
        char type;
        int width;
        int decimals;
        size_t offset;
    };

    TFakeTable(std::string name, const std::vector<std::string>& fields, bool translate = false)
        : name_(std::move(name)), translate_(translate) {
        // Offset 0 holds the deletion flag, so the first field starts at 1; in the fixture
        // NAME;C;10 fills bytes 1 to 10 and PRICE;N;15 starts at 11.
        size_t offset = 1;
        for (const std::string& line : fields) {
            Field f;
            std::vector<std::string> parts;
            size_t begin = 0;
            for (size_t end; (end = line.find(';', begin)) != std::string::npos; begin = end + 1)
                parts.push_back(line.substr(begin, end - begin));
            parts.push_back(line.substr(begin));
            if (parts.size() != 4) throw std::invalid_argument("field line: " + line);
            f.name = parts[0];
            f.type = parts[1][0];
            f.width = std::stoi(parts[2]);
            f.decimals = std::stoi(parts[3]);
            f.offset = offset;
            offset += static_cast<size_t>(f.width);
            fields_.push_back(f);
        }
        // The length is the flag byte plus all widths: for the fixture's eight fields that is 1 +
        // 10 + 15 + 6 + 8 + 8 + 1 + 10 + 4 = 63.
        recordLength_ = offset;
    }

    // Appends a record: each value is put the way the record layer puts text
    // (C, D and L left-aligned, others right-aligned, cut to the width); memo
    // fields take the value as their memo text. Returns the record number.
    int Append(const std::vector<std::string>& values) {
        // The record starts as all blanks, so the deletion flag and any field with no value read
        // as blank.
        std::string record(recordLength_, ' ');
        // Values past the field count are ignored, and missing ones leave their fields blank.
        for (size_t i = 0; i < fields_.size() && i < values.size(); ++i) {
            const Field& f = fields_[i];
            if (f.type == 'M') {
                // The key uses the 0-based index the record is about to take, which matches
                // current_ once it becomes current, so FieldMemo finds it.
                memos_[{static_cast<int>(records_.size()), static_cast<int>(i)}] = values[i];
                continue;
            }
            Put(record, f, values[i]);
        }
        records_.push_back(std::move(record));
        // The new record becomes current, and the number returned is 1-based; bof_ and eof_ are
        // left as they were.
        current_ = static_cast<int>(records_.size()) - 1;
        return current_ + 1;
    }

    // Moves to a record (1-based); 0 or past the end leaves a blank buffer.
    void Go(int recno) {
        // current_ is 0-based, so Go(0) sets it to -1 together with bof_, and a number past the
        // count sets eof_.
        current_ = recno - 1;
        bof_ = recno < 1;
        eof_ = recno > static_cast<int>(records_.size());
    }
    int RecordCount() const { return static_cast<int>(records_.size()); }

    // Overwrites a field's stored bytes in the current record (padded or cut).
    void SetBytes(int field, std::string_view bytes) {
        const Field& f = fields_[static_cast<size_t>(field)];
        // The bytes are cut to the width and then padded with blanks: "ab" in a field of width 4
        // is stored as "ab  ".
        std::string value(bytes.substr(0, static_cast<size_t>(f.width)));
        value.resize(static_cast<size_t>(f.width), ' ');
        // Current uses at(), so without a valid current record this throws std::out_of_range.
        Current().replace(f.offset, static_cast<size_t>(f.width), value);
    }
    void SetDeleted(bool deleted) { Current()[0] = deleted ? '*' : ' '; }
    void SetTranslateASCII(bool value) { translate_ = value; }

    // TExpTableAccess
    std::string TableName() const override { return name_; }
    bool TranslateASCII() const override { return translate_; }
    int FieldCount() const override { return static_cast<int>(fields_.size()); }
    std::string FieldName(int i) const override { return F(i).name; }
    char FieldType(int i) const override { return F(i).type; }
    int FieldWidth(int i) const override { return F(i).width; }
    int FieldDecimals(int i) const override { return F(i).decimals; }

    std::string_view FieldBytes(int i) const override {
        const Field& f = F(i);
        return std::string_view(Record()).substr(f.offset, static_cast<size_t>(f.width));
    }

    double FieldNumber(int i) const override {
        std::string_view t = FieldBytes(i);
        while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
        while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
        // An all-blank field reads as 0 and not as an error.
        if (t.empty()) return 0;
        // std::from_chars does not accept a leading '+', so it is dropped first.
        if (t.front() == '+') t.remove_prefix(1);
        double value = 0;
        const auto r = std::from_chars(t.data(), t.data() + t.size(), value);
        // The whole trimmed text must parse: "1.2.3" stops early and raises EDbfError naming
        // table->field and the raw bytes.
        if (r.ec != std::errc() || r.ptr != t.data() + t.size())
            throw EDbfError(FormatMessage(
                "Invalid numeric value in field %s",
                (name_ + "->" + F(i).name + " (" + std::string(FieldBytes(i)) + ")").c_str()));
        return value;
    }

    int32_t FieldDate(int i) const override {
        std::string_view t = FieldBytes(i);
        while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
        // A blank or all-"0" date reads as 0, which the tests show as D:0.
        if (t.empty() || t == "00000000") return 0;
        int32_t julian = 0;
        bool digits = t.size() == 8;
        for (char c : t) digits = digits && c >= '0' && c <= '9';
        // Eight digits are read as DTOS, and a failed conversion gives kDateTimeZero without
        // throwing; any other text tries the short date form and then throws.
        if (digits) return TDbfDate::FromDtos(t, julian) ? julian : TDbfDate::kDateTimeZero;
        if (TDbfDate::FromShortDate(t, julian)) return julian;
        throw EDbfError(
            FormatMessage("Invalid date in field %s",
                          (name_ + "->" + F(i).name + " (" + std::string(t) + ")").c_str()));
    }

    bool FieldLogical(int i) const override {
        const std::string_view t = FieldBytes(i);
        // Only a first byte of T, Y or J in either case counts as true; a blank or any other byte
        // is false.
        return !t.empty() && std::string_view("TtYyJj").find(t[0]) != std::string_view::npos;
    }

    std::string FieldMemo(int i) const override {
        // Memos are keyed by the current record, so reads while off-record find none and return
        // empty text.
        const auto it = memos_.find({current_, i});
        return it == memos_.end() ? std::string() : it->second;
    }

    int RecNo() const override { return current_ + 1; }
    bool Deleted() const override { return Record()[0] == '*'; }
    bool Bof() const override { return bof_; }
    bool Eof() const override { return eof_; }

private:
    // at() makes a bad field index throw std::out_of_range.
    const Field& F(int i) const { return fields_.at(static_cast<size_t>(i)); }

    bool Valid() const { return current_ >= 0 && current_ < static_cast<int>(records_.size()); }
    const std::string& Record() const {
        if (!Valid()) {
            // blank_ is mutable so that this const getter can return a reference to a blank
            // record; it is rebuilt at full length on each call.
            blank_.assign(recordLength_, ' ');
            return blank_;
        }
        return records_[static_cast<size_t>(current_)];
    }
    std::string& Current() { return records_.at(static_cast<size_t>(current_)); }

    static void Put(std::string& record, const Field& f, const std::string& value) {
        const size_t width = static_cast<size_t>(f.width);
        std::string cut = value.substr(0, width);
        // C, D and L values go to the left, all others to the right: "3" in ORDER;N;6 becomes "
        // 3".
        const bool left = f.type == 'C' || f.type == 'D' || f.type == 'L';
        // cut is at most width, so pad never goes below zero.
        const size_t pad = width - cut.size();
        record.replace(f.offset, width,
                       left ? cut + std::string(pad, ' ') : std::string(pad, ' ') + cut);
    }

    std::string name_;
    bool translate_;
    std::vector<Field> fields_;
    size_t recordLength_ = 1;
    std::vector<std::string> records_;
    std::map<std::pair<int, int>, std::string> memos_;
    // -1 means there is no current record until the first Append or Go.
    int current_ = -1;
    bool bof_ = false, eof_ = false;
    mutable std::string blank_;
};
