#pragma once
// Whether every program that wrote to an index file left it in step with its
// table. The compound index format has no room for such a mark, and other
// programs read the file, so the mark lives in a small file of its own beside
// the index: the index file's name followed by ".writers".
//
// Each open for writing claims a slot of 8 bytes in it and holds a byte-range
// lock on that slot for as long as it is open; the slot says "open", or
// "writing record n" from just before a record write until its keys are in
// every tag, or "out of step" after a write whose keys could not be entered
// (or a rebuild that did not finish). A clean close writes the slot back to
// free. A slot that is not free but whose lock nobody holds belongs to a
// program that ended without closing: its state tells the next opener what
// to check. Several programs may write at once; each has its own slot, so
// one that dies is noticed while the others go on.
//
// A batch of many record writes marks its slot once, "writing a batch", for
// the whole batch instead of around every record: a writer gone in the
// middle of one leaves its tags to be checked completely.
//
// A folder where the side file cannot be made only loses the detection.

#include <cstdint>
#include <string>
#include <vector>

class TCdxCleanClose {
public:
    // What the writers that ended without closing left behind.
    struct TLeftOver {
        bool any = false;               // at least one such writer
        bool unknown = false;           // its tags may be out of step anywhere
        std::vector<uint32_t> records;  // records whose write may be half done
    };

    // Looks at the side file of indexFileName; a writer also claims a slot
    // (creating the side file when missing) and marks it open.
    TCdxCleanClose(const std::string& indexFileName, bool writer);
    ~TCdxCleanClose();  // a writer's slot becomes free
    TCdxCleanClose(const TCdxCleanClose&) = delete;
    TCdxCleanClose& operator=(const TCdxCleanClose&) = delete;

    static std::string SideFileName(const std::string& indexFileName);

    const TLeftOver& LeftOver() const { return leftOver_; }
    // After the left-over was checked or the tags rebuilt: the slots of the
    // writers that are gone become free.
    void ForgetLeftOver();

    // Our own slot (nothing happens without one).
    void Writing(uint32_t recNo);  // before a record write
    void Written();                // its keys are in every tag
    // Between these the two above write nothing (they do not nest).
    void BeginBatch();
    void EndBatch();
    void OutOfStep();              // stays until Rebuilt
    void Rebuilt();
    bool IsOutOfStep() const { return outOfStep_; }

private:
    void SetState(uint8_t state, uint32_t recNo);
    bool LockSlot(int64_t slot);
    void UnlockSlot(int64_t slot);

    std::string fileName_;
    int fd_ = -1;
    int64_t slot_ = -1;
    bool outOfStep_ = false;
    bool batch_ = false;
    std::vector<int64_t> deadSlots_;
    TLeftOver leftOver_;
};
