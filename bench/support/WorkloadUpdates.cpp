// W7 (rewriting ORDER in 10 000 records with three tags open) and W8
// (deleting every tenth record, then packing and rebuilding the tags).

#include <optional>

#include "bench/support/EngineWorkloads.h"
#include "bench/support/PriceTableSession.h"
#include "engine/index/CdxChecker.h"
#include "engine/index/CdxTag.h"

namespace {

// A fresh copy with the grid's three tags built and open.
void OpenWithGridTags(std::optional<TPriceTableSession>& session, int rows) {
    // All three tags are built before the indexes are opened. The index file is then synced to
    // disk before any update is made.
    session.emplace(FreshWorkloadTable(rows));
    session->BuildTag(kNameTag);
    session->BuildTag(kOrderTag);
    session->BuildTag(kCountryTag);
    session->OpenIndexes();
    SyncToDisk(session->IndexFileName());
}

// Checks the NAME, ORDER and COUNTRY tags in turn and reports only the first problem of the first
// failing tag.
void ExpectCleanGridTags(TPriceTableSession& session, const std::string& id) {
    for (const TTagDefinition* tag : {&kNameTag, &kOrderTag, &kCountryTag}) {
        const std::vector<std::string> problems =
            CheckCdxTag(session.Tag(tag->name), &session.Source(), 5);
        if (!problems.empty()) {
            throw TCheckFailure(id + " tag " + tag->name + ": " + problems.front());
        }
    }
}

long long Keys(TPriceTableSession& session, const TTagDefinition& tag) {
    return static_cast<long long>(session.Tag(tag.name).KeyCount());
}

// Applies every (record, value) pair of newOrders while all three tags are open, so each Update
// also keeps the open tags current. Afterwards, Check compares the ORDER tag's key count with the
// count expected after the updates.
class TOrderEditWorkload : public TWorkload {
public:
    explicit TOrderEditWorkload(const TWorkloadInputs& inputs) : inputs_(inputs) {}
    std::string Id() const override { return "W7"; }
    std::string What() const override { return "10 000 ORDER updates, 3 tags open, flush"; }

    void Prepare(int) override { OpenWithGridTags(session_, inputs_.rows); }

    void Run() override {
        TDbfRecordFile& table = session_->Table();
        const int order = table.FindField("ORDER");
        for (const auto& [recNo, value] : inputs_.newOrders) {
            // On a table smaller than the shipped input, MapRecNo reduces record numbers modulo
            // the size, so two pairs can land on the same record; the later value is the one left.
            const int r = MapRecNo(recNo, inputs_.rows);
            table.Go(r);
            table.Current().PutNumber(order, value);
            table.Update(r);
        }
        // The files are flushed inside Run, so the flush is part of the measured work.
        table.FlushFiles();
    }

    void Check(int repetition) override {
        ExpectCount("W7 ORDER keys", Keys(*session_, kOrderTag), inputs_.checks.ordersAfterW7);
        if (repetition == 1) ExpectCleanGridTags(*session_, "W7");
    }
    void Finish() override { session_.reset(); }

private:
    const TWorkloadInputs& inputs_;
    std::optional<TPriceTableSession> session_;
};

class TPackWorkload : public TWorkload {
public:
    explicit TPackWorkload(const TWorkloadInputs& inputs) : inputs_(inputs) {}
    std::string Id() const override { return "W8"; }
    std::string What() const override { return "delete every 10th record, pack, rebuild tags"; }

    void Prepare(int) override { OpenWithGridTags(session_, inputs_.rows); }

    void Run() override {
        TDbfRecordFile& table = session_->Table();
        // Marks records 10, 20, 30 and so on up to rows. With 200 000 rows that is 20 000 marks,
        // leaving 180 000 records; with 25 rows, records 10 and 20 are marked, leaving 23.
        for (int r = 10; r <= inputs_.rows; r += 10) {
            table.Go(r);
            table.MarkDeleted();
        }
        table.Pack();
        // The tags are rebuilt with Reindex after Pack, on the packed table.
        session_->Indexes().Reindex();
    }

    void Check(int repetition) override {
        const TWorkloadChecks& checks = inputs_.checks;
        ExpectCount("W8 records", session_->Table().RecordCount(), checks.packedRecords);
        // NAME and COUNTRY hold one key per remaining record. ORDER is compared with its own count
        // of records with ORDER > 0.
        ExpectCount("W8 NAME keys", Keys(*session_, kNameTag), checks.packedRecords);
        ExpectCount("W8 COUNTRY keys", Keys(*session_, kCountryTag), checks.packedRecords);
        ExpectCount("W8 ORDER keys", Keys(*session_, kOrderTag), checks.packedOrderKeys);
        if (repetition == 1) ExpectCleanGridTags(*session_, "W8");
    }
    void Finish() override { session_.reset(); }

private:
    const TWorkloadInputs& inputs_;
    std::optional<TPriceTableSession> session_;
};

}  // namespace

std::unique_ptr<TWorkload> MakeOrderEditWorkload(const TWorkloadInputs& inputs) {
    return std::make_unique<TOrderEditWorkload>(inputs);
}

std::unique_ptr<TWorkload> MakePackWorkload(const TWorkloadInputs& inputs) {
    return std::make_unique<TPackWorkload>(inputs);
}
