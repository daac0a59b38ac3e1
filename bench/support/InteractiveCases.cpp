// The interactive cases of the price grid through the dataset cursor
// (TDbfDataSet), as the grid drives it: setting the mask filter (Filter and
// Filtered, which compile the filter and build its visibility bitmap, then the
// exact RecordCount) and posting one typed quantity (Edit, ORDER := v, Post
// with the three tags open, NAME active and the mask filter on).

#include <chrono>
#include <filesystem>
#include <optional>
#include <random>

#include "bench/support/EngineWorkloads.h"
#include "bench/support/PriceTableSession.h"
#include "engine/index/CdxChecker.h"
#include "engine/index/CdxTag.h"
#include "engine/data/DbfDataSet.h"
#include "engine/data/TableHandler.h"
#include "store/UDFRound.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kMaskFilter = "UPPER(NAME)=UPPER(\"*abc*\")";

void OpenOn(TDbfDataSet& ds, const fs::path& table) {
    RegisterUDFRound();
    ds.SetDatabaseName(table.parent_path().string());
    ds.SetTableName(table.filename().string());
    ds.SetExclusive(true);
}

// The index file of the grid: the three tags built through the dataset.
void BuildGridTags(const fs::path& table) {
    TDbfDataSet ds;
    OpenOn(ds, table);
    ds.Open();
    const std::string cdx = fs::path(table).replace_extension(".cdx").filename().string();
    for (const TTagDefinition* tag : {&kNameTag, &kOrderTag, &kCountryTag})
        ds.AddIndexTag(cdx, tag->name, false, true, tag->forExpression, tag->key);
    ds.Close();
}

class TMaskFilterWorkload : public TWorkload {
public:
    explicit TMaskFilterWorkload(const TWorkloadInputs& inputs) : inputs_(inputs) {}
    std::string Id() const override { return "MASK"; }
    std::string What() const override {
        return "dataset: Filter UPPER(NAME)=UPPER(\"*abc*\") + exact RecordCount";
    }

    // Physical order, as the dataset opens the table without an index.
    void Prepare(int) override {
        const fs::path table = FreshWorkloadTable(inputs_.rows);
        dataSet_.emplace();
        OpenOn(*dataSet_, table);
        dataSet_->SetExactCount(true);
        dataSet_->Open();
    }
    void Run() override {
        dataSet_->SetFilter(kMaskFilter);
        dataSet_->SetFiltered(true);
        count_ = dataSet_->RecordCount();
    }
    void Check(int) override { ExpectCount("mask filter count", count_, inputs_.checks.abcCount); }
    void Finish() override { dataSet_.reset(); }

private:
    const TWorkloadInputs& inputs_;
    std::optional<TDbfDataSet> dataSet_;
    int count_ = 0;
};

class TKeystrokePostWorkload : public TWorkload {
public:
    static constexpr int kPosts = 10000;

    explicit TKeystrokePostWorkload(const TWorkloadInputs& inputs) : inputs_(inputs) {}
    std::string Id() const override { return "POST"; }
    std::string What() const override {
        return "dataset: 10 000 Edit/Post of ORDER, 3 tags, NAME active, filter on";
    }
    const std::vector<double>* OperationTimesMs() const override { return &times_; }

    void Prepare(int repetition) override {
        const fs::path table = FreshWorkloadTable(inputs_.rows);
        BuildGridTags(table);
        const fs::path cdx = fs::path(table).replace_extension(".cdx");
        SyncToDisk(cdx);
        dataSet_.emplace();
        OpenOn(*dataSet_, table);
        dataSet_->SetIndexFiles({cdx.filename().string()});
        dataSet_->SetIndexName("NAME");
        dataSet_->SetFilter(kMaskFilter);
        dataSet_->SetFiltered(true);
        dataSet_->Open();
        // Posts land on visible rows, quantities as typed into the grid
        // (about half of them clear the quantity).
        const int rows = dataSet_->VisibleRowCount();
        std::mt19937 random(static_cast<unsigned>(repetition));
        posts_.clear();
        for (int i = 0; i < kPosts; ++i) {
            const int row = static_cast<int>(random() % static_cast<unsigned>(rows));
            const int value = random() % 2 ? 0 : 1 + static_cast<int>(random() % 999);
            posts_.emplace_back(row, value);
        }
    }

    // Each post is timed from Edit to the end of Post; moving to the row
    // (GotoRow) is the grid's navigation and is not part of it.
    void Run() override {
        TDbfDataSet& ds = *dataSet_;
        TField& order = ds.FieldByName("ORDER");
        times_.clear();
        times_.reserve(posts_.size());
        for (const auto& [row, value] : posts_) {
            if (!ds.GotoRow(row))
                throw TCheckFailure("posts: row " + std::to_string(row) + " missing");
            const auto start = std::chrono::steady_clock::now();
            ds.Edit();
            order.SetAsInteger(value);
            ds.Post();
            const auto end = std::chrono::steady_clock::now();
            times_.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        }
    }

    void Check(int repetition) override {
        TDbfDataSet& ds = *dataSet_;
        ds.SetExactCount(true);
        ExpectCount("posts' filter count", ds.RecordCount(), inputs_.checks.abcCount);
        ds.SetExactCount(false);
        // The ORDER tag holds exactly the records with ORDER>0.
        TTableHandler& handler = *ds.Handler();
        TDbfRecordFile& file = handler.File();
        const int orderField = file.FindField("ORDER");
        long long positive = 0;
        file.ForEachRecord([&](int recNo, std::string_view record) {
            TDbfRecordView view(file, const_cast<char*>(record.data()));
            view.SetRecNo(recNo);
            if (view.GetNumber(orderField) > 0) ++positive;
            return true;
        });
        ExpectCount("posts' ORDER tag keys",
                    static_cast<long long>(handler.Indexes().FindTag("ORDER").KeyCount()),
                    positive);
        if (repetition != 1) return;
        for (const TTagDefinition* tag : {&kNameTag, &kOrderTag, &kCountryTag}) {
            const std::vector<std::string> problems =
                CheckCdxTag(handler.Indexes().FindTag(tag->name), &handler.Source(), 5);
            if (!problems.empty())
                throw TCheckFailure(std::string("posts' tag ") + tag->name + ": " +
                                    problems.front());
        }
    }
    void Finish() override { dataSet_.reset(); }

private:
    const TWorkloadInputs& inputs_;
    std::optional<TDbfDataSet> dataSet_;
    std::vector<std::pair<int, int>> posts_;  // row, new ORDER
    std::vector<double> times_;
};

}  // namespace

std::unique_ptr<TWorkload> MakeMaskFilterWorkload(const TWorkloadInputs& inputs) {
    return std::make_unique<TMaskFilterWorkload>(inputs);
}

std::unique_ptr<TWorkload> MakeKeystrokePostWorkload(const TWorkloadInputs& inputs) {
    return std::make_unique<TKeystrokePostWorkload>(inputs);
}
