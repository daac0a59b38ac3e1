// W3 and W4 (building a tag from every record) and W6 (seeks on a tag).

#include <optional>

#include "bench/support/EngineWorkloads.h"
#include "bench/support/PriceTableSession.h"
#include "engine/index/CdxChecker.h"
#include "engine/index/CdxKey.h"
#include "engine/index/CdxTag.h"
#include "engine/table/DbfRecordView.h"
#include "engine/expr/ExpHandler.h"

namespace {

// Every tag of the session's index file passes the full check against the table.
void ExpectCleanTags(TPriceTableSession& session, const std::string& id,
                     std::initializer_list<const char*> tags) {
    // Stops at the first tag that has any problem and reports only the first problem listed for
    // it.
    for (const char* name : tags) {
        const std::vector<std::string> problems =
            CheckCdxTag(session.Tag(name), &session.Source(), 5);
        if (!problems.empty()) {
            throw TCheckFailure(id + " tag " + name + ": " + problems.front());
        }
    }
}

// Prepare makes a fresh copy of the price table for every repetition, Run only builds the tag on
// it, and Check opens the indexes and compares the tag's key count with the expected count.
class TTagBuildWorkload : public TWorkload {
public:
    // keyLength > 0: the build is held to twice the bytes of the keys it sorts.
    TTagBuildWorkload(const TWorkloadInputs& inputs, const char* id, const TTagDefinition& tag,
                      int expectedKeys, int boundKeyLength)
        : inputs_(inputs),
          id_(id),
          tag_(tag),
          expectedKeys_(expectedKeys),
          keyLength_(boundKeyLength) {}

    std::string Id() const override { return id_; }
    std::string What() const override {
        std::string what = std::string("build tag ") + tag_.name + " on " + tag_.key;
        // forExpression is dereferenced, so it must be a non-null C string; an empty one adds
        // nothing to the description.
        if (*tag_.forExpression) what += std::string(" FOR ") + tag_.forExpression;
        return what;
    }
    // Twice the bytes of the keys being sorted.
    size_t MemoryBoundKb() const override {
        // For W3 with 200 000 keys of length 100: 2 * 200000 * 100 / 1024 = 39062 kB after integer
        // division. W4 passes length 0, so its bound is 0.
        return 2 * static_cast<size_t>(expectedKeys_) * static_cast<size_t>(keyLength_) / 1024;
    }

    void Prepare(int) override { session_.emplace(FreshWorkloadTable(inputs_.rows)); }
    void Run() override { session_->BuildTag(tag_); }
    void Check(int repetition) override {
        // Run only builds the tag, so the indexes are opened here before the tag is looked up by
        // name.
        session_->OpenIndexes();
        ExpectCount(id_ + " keys", static_cast<long long>(session_->Tag(tag_.name).KeyCount()),
                    expectedKeys_);
        // The full tag check runs only on the first repetition; later repetitions compare the key
        // count alone.
        if (repetition == 1) ExpectCleanTags(*session_, id_, {tag_.name});
    }
    void Finish() override { session_.reset(); }

private:
    const TWorkloadInputs& inputs_;
    std::string id_;
    TTagDefinition tag_;
    int expectedKeys_;
    int keyLength_;
    // Held in an optional so each repetition creates the session in Prepare and destroys it in
    // Finish.
    std::optional<TPriceTableSession> session_;
};

class TSeekWorkload : public TWorkload {
public:
    explicit TSeekWorkload(const TWorkloadInputs& inputs) : inputs_(inputs) {}
    std::string Id() const override { return "W6"; }
    std::string What() const override { return "10 000 exact-off seeks on tag NAME"; }

    // The tag is built and opened before MakeKeys, which needs its key length. The keys are made
    // only on the first Prepare and reused afterwards.
    void Prepare(int) override {
        session_.emplace(FreshWorkloadTable(inputs_.rows));
        session_->BuildTag(kNameTag);
        session_->OpenIndexes();
        if (keys_.empty()) MakeKeys();
    }

    void Run() override {
        TCdxTag& tag = session_->Tag(kNameTag.name);
        found_ = 0;
        for (const std::string& key : keys_) {
            // found_ is reset at the start of each Run, so Check sees the count of the last run
            // only.
            if (tag.SeekKey(key, false, false)) ++found_;
        }
    }

    void Check(int) override { ExpectCount("W6 found", found_, inputs_.checks.seeksFound); }
    void Finish() override { session_.reset(); }

private:
    // LEFT(UPPER(NAME of record r), L) for every line, as search keys.
    void MakeKeys() {
        TDbfRecordFile& table = session_->Table();
        const int keyLength = session_->Tag(kNameTag.name).KeyLength();
        TExpHandler upperName(&session_->Link(), "UPPER(NAME)");
        std::vector<char> record(static_cast<size_t>(table.RecordLength()));
        // Each input pair is a record number, mapped into this table's size by MapRecNo, and a
        // prefix length for the upper-cased name.
        for (const auto& [recNo, length] : inputs_.seekKeys) {
            const int r = MapRecNo(recNo, inputs_.rows);
            table.ReadRecordInto(r, record.data());
            TDbfRecordView view(table, record.data());
            view.SetRecNo(r);
            const std::string_view name = upperName.Evaluate(view).text;
            // substr clamps a length past the end of the name to the whole name; CdxSearchKey then
            // sizes the key to the tag's key length.
            keys_.push_back(
                CdxSearchKey(name.substr(0, static_cast<size_t>(length)), 'C', keyLength));
        }
    }

    const TWorkloadInputs& inputs_;
    std::optional<TPriceTableSession> session_;
    std::vector<std::string> keys_;
    long long found_ = 0;
};

}  // namespace

std::unique_ptr<TWorkload> MakeNameTagWorkload(const TWorkloadInputs& inputs) {
    // W3 expects one key per record and bounds memory by 100-byte keys. W4 expects only the
    // records with ORDER > 0 and passes 0 as its key length.
    return std::make_unique<TTagBuildWorkload>(inputs, "W3", kNameTag, inputs.checks.records, 100);
}

std::unique_ptr<TWorkload> MakeOrderTagWorkload(const TWorkloadInputs& inputs) {
    return std::make_unique<TTagBuildWorkload>(inputs, "W4", kOrderTag, inputs.checks.orderKeys, 0);
}

std::unique_ptr<TWorkload> MakeSeekWorkload(const TWorkloadInputs& inputs) {
    return std::make_unique<TSeekWorkload>(inputs);
}
