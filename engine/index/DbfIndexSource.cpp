/*
 * Connects index building to a DBF table. The compiler makes an expression object that evaluates
 * the key and FOR expressions on raw record bytes through a record view, and the record source
 * counts, lists and reads the table's records. The expression object fixes the key's type and
 * length once, when it is built, by evaluating the key on a sample record; a key that is one field
 * alone takes that field's null flag and its integer or date-time form. Compile reports an unknown
 * name as a missing function or a missing field, in the latter case saying why the table's long
 * field names may be unavailable.
 */
#include "engine/index/DbfIndexSource.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "engine/base/Exception.h"
#include "engine/table/DbfFieldCodec.h"
#include "engine/table/DbfRecordFile.h"
#include "engine/table/DbfRecordView.h"
#include "engine/expr/ExpHandler.h"
#include "engine/expr/ExpUserLink.h"

namespace {

class TDbfIndexKeyExpression : public TIndexKeyExpression {
public:
    TDbfIndexKeyExpression(TDbfRecordFile& table, const TExpUserLink& link,
                           const std::string& keyExpression, const std::string& forExpression)
        : table_(table), key_(&link, keyExpression), keyExpression_(keyExpression) {
        if (!forExpression.empty()) for_ = std::make_unique<TExpHandler>(&link, forExpression);
        // FindKeyField must run before FixShape: FixShape evaluates the key through Key, which
        // applies nullField_ and fieldKind_, and adds the null-flag byte to length_.
        FindKeyField(keyExpression);
        FixShape();
    }

    char KeyType() const override { return type_; }
    int KeyLength() const override { return length_; }
    bool NullFlag() const override { return nullField_ >= 0 || anyNullFlag_; }
    void FitStoredKeyLength(int keyLength) override {
        // When the file stores keys one byte longer than computed and the key is not a single
        // nullable field, the extra byte is taken as a null flag over every nullable field the
        // expression names. Example: computed length 10, stored 11, expression names a nullable
        // field: length_ becomes 11. If it names none, nothing changes.
        if (nullField_ >= 0 || anyNullFlag_ || keyLength != length_ + 1) return;
        if (NullableFieldsOf(keyExpression_).empty()) return;
        nullableFields_ = NullableFieldsOf(keyExpression_);
        anyNullFlag_ = true;
        ++length_;
    }
    bool HasFor() const override { return for_ != nullptr; }

    bool ForResult(std::string_view record, int recNo) override {
        if (!for_) return true;
        TDbfRecordView view = ViewOf(record, recNo);
        return for_->EvaluateBoolean(view);
    }

    void Key(std::string_view record, int recNo, TKeyVariant& key) override {
        TDbfRecordView view = ViewOf(record, recNo);
        key_.EvaluateKey(view, key);
        // The evaluator gives a plain number for a binary integer or date-time field; retagging
        // keeps the key in that field's own form.
        if (fieldKind_ != TKeyVariant::Kind::Empty && key.kind == TKeyVariant::Kind::Number)
            key.kind = fieldKind_;
        // The flag is 0 when the field is null and 1 otherwise.
        if (nullField_ >= 0) key.nullFlag = view.FieldIsNull(nullField_) ? 0 : 1;
        // One null field among those named is enough to make the flag 0.
        if (anyNullFlag_) {
            key.nullFlag = 1;
            for (const int field : nullableFields_) {
                if (view.FieldIsNull(field)) key.nullFlag = 0;
            }
        }
    }

private:
    TDbfRecordView ViewOf(std::string_view record, int recNo) {
        // The view only reads; it needs a mutable pointer for its put operations.
        TDbfRecordView view(table_, const_cast<char*>(record.data()));
        view.SetRecNo(recNo);
        return view;
    }

    // The nullable fields an expression names (identifiers outside quotes
    // and brackets, by stored or long name).
    std::vector<int> NullableFieldsOf(std::string_view text) const {
        std::vector<int> out;
        // quote holds the closing character while inside quotes or brackets, so nothing there is
        // looked up: in "NAME" + CITY only CITY is checked.
        char quote = 0;
        for (size_t i = 0; i < text.size();) {
            const char c = text[i];
            if (quote != 0) {
                if (c == quote) quote = 0;
                ++i;
            } else if (c == '"' || c == '\'' || c == '[') {
                quote = c == '[' ? ']' : c;
                ++i;
            } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
                size_t end = i;
                while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) ||
                                             text[end] == '_'))
                    ++end;
                const std::string_view name = text.substr(i, end - i);
                // A name is tried as a stored field name first, then as a long name; names that
                // match no field, such as function names, are passed over.
                int index = table_.FindField(name);
                if (index < 0) index = table_.FindLongField(name);
                // A field named more than once is listed once.
                if (index >= 0 && table_.Field(index).nullBit >= 0 &&
                    std::find(out.begin(), out.end(), index) == out.end())
                    out.push_back(index);
                i = end;
            } else {
                ++i;
            }
        }
        return out;
    }

    // A key that is one field alone keys as FoxPro does: a nullable field
    // with a null flag, an integer or date-time field in its own form.
    void FindKeyField(const std::string& keyExpression) {
        std::string_view name = keyExpression;
        while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
        while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
        int index = table_.FindField(name);
        if (index < 0) index = table_.FindLongField(name);
        if (index < 0) return;
        const TDbfField& field = table_.Field(index);
        if (field.nullBit >= 0) nullField_ = index;
        if (field.binary && field.type == 'I') fieldKind_ = TKeyVariant::Kind::Integer;
        if (field.binary && field.type == 'T') fieldKind_ = TKeyVariant::Kind::DateTime;
    }

    void FixShape() {
        // The sample is the current record when the table stands on one, else record 1, else a
        // blank record, so the shape is known even for an empty table.
        std::vector<char> sample(static_cast<size_t>(table_.RecordLength()), ' ');
        int recNo = 0;
        if (table_.RecNo() >= 1 && table_.RecNo() <= table_.RecordCount() && !table_.Eof()) {
            sample.assign(table_.Record(), table_.Record() + table_.RecordLength());
            recNo = table_.RecNo();
        } else if (table_.RecordCount() > 0) {
            table_.ReadRecordInto(1, sample.data());
            recNo = 1;
        } else {
            // A blank record as a new one starts: numbers 0, binary fields zero.
            BlankRecordBuffer(table_.Fields().data(), table_.FieldCount(), sample.data(),
                              table_.RecordLength());
        }
        TKeyVariant key;
        Key(std::string_view(sample.data(), sample.size()), recNo, key);
        switch (key.kind) {
            case TKeyVariant::Kind::Text:
                type_ = 'C';
                // A character key's length is that of the sample's key text.
                length_ = static_cast<int>(key.text.size());
                break;
            case TKeyVariant::Kind::Boolean:
                type_ = 'L';
                length_ = 1;
                break;
            case TKeyVariant::Kind::Number:
                type_ = 'N';
                length_ = 8;
                break;
            case TKeyVariant::Kind::Date:
                type_ = 'D';
                length_ = 8;
                break;
            case TKeyVariant::Kind::Integer:
                type_ = 'I';
                length_ = 4;
                break;
            case TKeyVariant::Kind::DateTime:
                type_ = 'T';
                length_ = 8;
                break;
            // Any other result kind falls back to a 10-byte character key.
            default:
                type_ = 'C';
                length_ = 10;
                break;
        }
        // The null-flag byte follows the value: a nullable date field gives 8 + 1 = 9.
        if (nullField_ >= 0) ++length_;
    }

    TDbfRecordFile& table_;
    TExpHandler key_;
    std::unique_ptr<TExpHandler> for_;
    char type_ = 'C';
    int length_ = 10;
    int nullField_ = -1;
    std::string keyExpression_;
    bool anyNullFlag_ = false;
    std::vector<int> nullableFields_;
    TKeyVariant::Kind fieldKind_ = TKeyVariant::Kind::Empty;
};

}  // namespace

std::string TDbfIndexRecordSource::TableName() const {
    return table_.TableName();
}

int TDbfIndexRecordSource::RecordCount() {
    return table_.RecordCount();
}

void TDbfIndexRecordSource::ScanRecords(const std::function<void(int, std::string_view)>& visit) {
    // Returning true tells the table to go on, so every record is visited.
    table_.ForEachRecord([&](int recNo, std::string_view record) {
        visit(recNo, record);
        return true;
    });
}

void TDbfIndexRecordSource::ReadRecord(int recNo, std::string& record) {
    // The buffer is sized to one record before the table reads into it.
    record.resize(static_cast<size_t>(table_.RecordLength()));
    table_.ReadRecordInto(recNo, record.data());
}

std::unique_ptr<TIndexKeyExpression> TDbfIndexKeyCompiler::Compile(
    const std::string& keyExpression, const std::string& forExpression) {
    try {
        return std::make_unique<TDbfIndexKeyExpression>(table_, link_, keyExpression,
                                                        forExpression);
    } catch (const EDbfUnknownName& e) {
        // Say what is missing: a function, or a field of this table.
        if (e.Call()) throw EDbfUnknownName("there is no function " + e.Name(), e.Name(), true);
        std::string reason = "the table has no field " + e.Name();
        // The container is named when the table has a backlink and its long names were not read;
        // otherwise the database flag in the header gives a general hint.
        if (!table_.Backlink().empty() && !table_.LongNamesRead()) {
            reason += "; the table belongs to the database container " + table_.Backlink() +
                      ", which keeps its long field names and is not there";
        } else if ((table_.Header().flags & kFlagDatabase) != 0) {
            reason +=
                "; the table belongs to a database container, which keeps its long field "
                "names and which this program does not read";
        }
        throw EDbfUnknownName(reason, e.Name(), false);
    }
}
