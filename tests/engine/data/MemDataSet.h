#pragma once
// A dataset cursor over rows kept in memory, for tests of the dataset
// framework and of anything that works through a dataset. Each row has a
// stable id (its bookmark); RecNo is the 1-based position. Switches let a
// test make the cursor refuse an edit (a locked row), a post or an open.

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/data/DataSet.h"
#include "engine/base/Exception.h"

class TMemDataSet : public TDataSet {
public:
    using Row = std::vector<TFieldValue>;

    explicit TMemDataSet(std::vector<TFieldDef> defs, std::vector<Row> rows = {})
        : defs_(std::move(defs)) {
        for (Row& row : rows) AddRow(std::move(row));
    }
    ~TMemDataSet() override { CloseOnDestroy(); }

    // Adds a row behind the others without going through the cursor.
    void AddRow(Row row) {
        row.resize(defs_.size());
        recs_.push_back({nextId_++, std::move(row)});
    }
    // The stored rows in order.
    std::vector<Row> Rows() const {
        std::vector<Row> rows;
        for (const Rec& rec : recs_) rows.push_back(rec.values);
        return rows;
    }
    // The value of column column in every stored row, as the field reads it.
    std::vector<TFieldValue> Column(size_t column) const {
        std::vector<TFieldValue> values;
        for (const Rec& rec : recs_) values.push_back(rec.values.at(column));
        return values;
    }
    // Changes a stored row behind the cursor's back (another user's write).
    void ChangeStored(size_t row, size_t column, TFieldValue value) {
        recs_.at(row).values.at(column) = std::move(value);
    }
    void RemoveStored(size_t row) { recs_.erase(recs_.begin() + static_cast<long>(row)); }

    // Rows (by position at the time of Edit) that refuse to be edited.
    std::set<size_t> lockedRows;
    bool failPost = false;
    bool failOpen = false;
    bool readOnly = false;
    int edits = 0;    // InternalEdit calls
    int cancels = 0;  // InternalCancel calls

    bool CanModify() const override { return !readOnly; }

protected:
    void InternalOpen() override {
        if (failOpen) throw EDatabaseError("Cannot open the rows");
        pos_ = -1;
        hole_ = false;
    }
    void InternalInitFieldDefs(std::vector<TFieldDef>& defs) override { defs = defs_; }
    void InternalClose() override { pos_ = -1; }

    bool InternalFirst() override {
        hole_ = false;
        pos_ = recs_.empty() ? -1 : 0;
        return !recs_.empty();
    }
    bool InternalLast() override {
        hole_ = false;
        pos_ = static_cast<int>(recs_.size()) - (recs_.empty() ? 0 : 1);
        return !recs_.empty();
    }
    bool InternalNext() override {
        if (!hole_) ++pos_;  // after a delete pos_ already names the follower
        hole_ = false;
        if (pos_ >= Count()) {
            pos_ = Count();
            return false;
        }
        return true;
    }
    bool InternalPrior() override {
        hole_ = false;
        if (--pos_ < 0) {
            pos_ = -1;
            return false;
        }
        return true;
    }

    TBookmark InternalGetBookmark() const override { return std::to_string(Current().id); }
    void InternalGotoBookmark(const TBookmark& bookmark) override {
        const int index = Find(bookmark);
        if (index < 0) throw EDatabaseError("Bookmark not found: " + bookmark);
        pos_ = index;
        hole_ = false;
    }
    bool InternalBookmarkValid(const TBookmark& bookmark) const override {
        return Find(bookmark) >= 0;
    }

    void InternalEdit() override {
        ++edits;
        if (lockedRows.count(static_cast<size_t>(pos_)) != 0)
            throw EDatabaseError("Record is locked by another user");
        buffer_ = Current().values;
    }
    void InternalInsert(bool append) override {
        buffer_.assign(defs_.size(), TFieldValue());
        append_ = append;
    }
    void InternalPost() override {
        if (failPost) throw EDatabaseError("Cannot write the record");
        if (State() == dsEdit) {
            recs_.at(static_cast<size_t>(pos_)).values = buffer_;
            return;
        }
        Rec rec{nextId_++, buffer_};
        if (append_ || pos_ < 0 || pos_ >= Count()) {
            recs_.push_back(std::move(rec));
            pos_ = Count() - 1;
        } else {
            recs_.insert(recs_.begin() + pos_, std::move(rec));
        }
    }
    void InternalCancel() override { ++cancels; }
    void InternalDelete() override {
        recs_.erase(recs_.begin() + pos_);
        hole_ = true;
    }
    bool InternalRefresh() override { return pos_ >= 0 && pos_ < Count(); }

    int GetRecNo() const override { return pos_ + 1; }
    int GetRecordCount() const override { return Count(); }

    TFieldValue GetFieldData(const TField& field) const override {
        const size_t column = static_cast<size_t>(field.FieldNo() - 1);
        switch (RecordState()) {
            case dsEdit:
            case dsInsert:
                return buffer_.at(column);
            default:
                if (pos_ < 0 || pos_ >= Count()) return TFieldValue();
                return Current().values.at(column);
        }
    }
    void SetFieldData(const TField& field, const TFieldValue& value) override {
        buffer_.at(static_cast<size_t>(field.FieldNo() - 1)) = value;
    }

private:
    struct Rec {
        long id;
        Row values;
    };
    int Count() const { return static_cast<int>(recs_.size()); }
    const Rec& Current() const { return recs_.at(static_cast<size_t>(pos_)); }
    int Find(const TBookmark& bookmark) const {
        for (size_t i = 0; i < recs_.size(); ++i)
            if (std::to_string(recs_[i].id) == bookmark) return static_cast<int>(i);
        return -1;
    }

    std::vector<TFieldDef> defs_;
    std::vector<Rec> recs_;
    long nextId_ = 1;
    int pos_ = -1;
    bool hole_ = false;  // the current row was deleted; pos_ names its follower
    bool append_ = false;
    Row buffer_;
};
