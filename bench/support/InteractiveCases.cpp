// The interactive cases of the price grid at the engine level: what the
// dataset does when the mask filter is set (a visibility bitmap from one
// chunked scan with the compiled filter, and its exact count) and when one
// typed quantity is posted (record write, tag upkeep, filter re-evaluated for
// that record).
//
// These run on the record and index layers directly because the dataset
// cursor (TDbfDataSet) is not there yet; once it is, the two cases move onto
// it (Filter with the mask, Edit/Post of ORDER) and their figures become the
// dataset's.

#include <chrono>
#include <optional>
#include <random>

#include "bench/support/EngineWorkloads.h"
#include "bench/support/PriceTableSession.h"
#include "engine/CdxChecker.h"
#include "engine/CdxTag.h"
#include "engine/ExpHandler.h"

namespace {

constexpr const char* kMaskFilter = "UPPER(NAME)=UPPER(\"*abc*\")";

// The filter's visibility of every record and the number of visible ones.
struct TFilterBitmap {
    std::vector<char> visible;  // index recNo - 1
    int count = 0;

    void Build(TDbfRecordFile& table, TExpHandler& filter) {
        visible.assign(static_cast<size_t>(table.RecordCount()), 0);
        count = 0;
        table.ForEachRecord([&](int recNo, std::string_view record) {
            TDbfRecordView view(table, const_cast<char*>(record.data()));
            view.SetRecNo(recNo);
            if (filter.EvaluateBoolean(view)) {
                visible[static_cast<size_t>(recNo - 1)] = 1;
                ++count;
            }
            return true;
        });
    }

    void Set(int recNo, bool value) {
        char& bit = visible[static_cast<size_t>(recNo - 1)];
        count += (value ? 1 : 0) - (bit ? 1 : 0);
        bit = value ? 1 : 0;
    }
};

class TMaskFilterWorkload : public TWorkload {
public:
    explicit TMaskFilterWorkload(const TWorkloadInputs& inputs) : inputs_(inputs) {}
    std::string Id() const override { return "MASK"; }
    std::string What() const override { return "mask filter UPPER(NAME)=UPPER(\"*abc*\")"; }

    void Prepare(int) override { session_.emplace(FreshWorkloadTable(inputs_.rows)); }
    void Run() override {
        TExpHandler filter(&session_->Link(), kMaskFilter);
        bitmap_.Build(session_->Table(), filter);
    }
    void Check(int) override {
        ExpectCount("mask filter count", bitmap_.count, inputs_.checks.abcCount);
    }
    void Finish() override { session_.reset(); }

private:
    const TWorkloadInputs& inputs_;
    std::optional<TPriceTableSession> session_;
    TFilterBitmap bitmap_;
};

class TKeystrokePostWorkload : public TWorkload {
public:
    static constexpr int kPosts = 10000;

    explicit TKeystrokePostWorkload(const TWorkloadInputs& inputs) : inputs_(inputs) {}
    std::string Id() const override { return "POST"; }
    std::string What() const override { return "10 000 posts of ORDER, 3 tags, filter on"; }
    const std::vector<double>* OperationTimesMs() const override { return &times_; }

    void Prepare(int repetition) override {
        session_.emplace(FreshWorkloadTable(inputs_.rows));
        session_->BuildTag(kNameTag);
        session_->BuildTag(kOrderTag);
        session_->BuildTag(kCountryTag);
        session_->OpenIndexes();
        SyncToDisk(session_->IndexFileName());
        filter_.emplace(&session_->Link(), kMaskFilter);
        bitmap_.Build(session_->Table(), *filter_);
        // Posts land on visible rows, quantities as typed into the grid.
        std::vector<int> rows;
        for (size_t i = 0; i < bitmap_.visible.size(); ++i) {
            if (bitmap_.visible[i]) rows.push_back(static_cast<int>(i) + 1);
        }
        std::mt19937 random(static_cast<unsigned>(repetition));
        posts_.clear();
        for (int i = 0; i < kPosts; ++i) {
            posts_.emplace_back(rows[random() % rows.size()], static_cast<int>(random() % 1000));
        }
    }

    void Run() override {
        TDbfRecordFile& table = session_->Table();
        const int order = table.FindField("ORDER");
        times_.clear();
        times_.reserve(posts_.size());
        for (const auto& [recNo, value] : posts_) {
            const auto start = std::chrono::steady_clock::now();
            table.Go(recNo);
            table.Current().PutNumber(order, value);
            table.Update(recNo);
            bitmap_.Set(recNo, filter_->EvaluateBoolean(table.Current()));
            const auto end = std::chrono::steady_clock::now();
            times_.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        }
    }

    void Check(int repetition) override {
        ExpectCount("posts' filter count", bitmap_.count, inputs_.checks.abcCount);
        if (repetition != 1) return;
        for (const TTagDefinition* tag : {&kNameTag, &kOrderTag, &kCountryTag}) {
            const std::vector<std::string> problems =
                CheckCdxTag(session_->Tag(tag->name), &session_->Source(), 5);
            if (!problems.empty())
                throw TCheckFailure(std::string("posts' tag ") + tag->name + ": " +
                                    problems.front());
        }
    }
    void Finish() override {
        filter_.reset();
        session_.reset();
    }

private:
    const TWorkloadInputs& inputs_;
    std::optional<TPriceTableSession> session_;
    std::optional<TExpHandler> filter_;
    TFilterBitmap bitmap_;
    std::vector<std::pair<int, int>> posts_;
    std::vector<double> times_;
};

}  // namespace

std::unique_ptr<TWorkload> MakeMaskFilterWorkload(const TWorkloadInputs& inputs) {
    return std::make_unique<TMaskFilterWorkload>(inputs);
}

std::unique_ptr<TWorkload> MakeKeystrokePostWorkload(const TWorkloadInputs& inputs) {
    return std::make_unique<TKeystrokePostWorkload>(inputs);
}
