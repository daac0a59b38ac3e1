#pragma once
// Many record writes to one table as one batch: the table is locked once
// (the header is read at the start and written at the end instead of around
// every record, and the record locks are covered by the table lock), and
// every open index file stays locked for its key updates, each record's
// keys still announced to readers as they go in. The index files'
// clean-close marks say "writing a batch" once instead of naming each
// record (a crash in the middle has every tag checked at the next open).
//
// When the table lock is refused (another user holds a record) or an index
// file cannot be locked, the batch holds nothing and the writes lock as
// they would without it. The writes themselves, their observers and the
// dataset's events are the same either way.

class TTableHandler;

class TTableWriteBatch {
public:
    explicit TTableWriteBatch(TTableHandler& handler);
    ~TTableWriteBatch();
    TTableWriteBatch(const TTableWriteBatch&) = delete;
    TTableWriteBatch& operator=(const TTableWriteBatch&) = delete;

    // True when the table and its index files are held.
    bool Held() const { return tableLocked_; }

private:
    void Release() noexcept;

    TTableHandler& handler_;
    bool tableLocked_ = false;
    int indexesLocked_ = 0;
    bool marked_ = false;
};
