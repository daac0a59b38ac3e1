// Key updates against a model: random appends and updates of a table whose
// tags have many equal keys, keys that are the beginning of others, numbers
// of both signs, a FOR expression, a unique tag and 100-byte keys (four
// entries per interior node, so every level splits and merges). After every
// few operations each tag must hold exactly the model's entries in order,
// forwards and backwards, and pass the checker.

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "tests/engine/index/CdxTestSupport.h"
#include "engine/index/CdxAddIndexTag.h"
#include "engine/index/CdxChecker.h"
#include "engine/index/CdxFile.h"
#include "engine/index/CdxIndexList.h"
#include "engine/index/CdxKey.h"
#include "engine/index/CdxTag.h"

namespace {

struct TTagDefinition {
    const char* name;
    const char* key;
    const char* forExpression;
    bool unique;
    bool descending;
};

constexpr TTagDefinition kTags[] = {
    {"NAME", "NAME", "", false, false},       {"NAMED", "NAME", "", false, true},
    {"NUM", "NUM", "", false, false},         {"NUMD", "NUM", "", false, true},
    {"NUMFOR", "NUM", "NUM>0", false, false}, {"UNAME", "NAME", "", true, false},
    {"BIG", "NAME+PAD", "", false, false},    {"BIGD", "NAME+PAD", "NUM<20", false, true},
};

TTestTable MakeTable() {
    return TTestTable("PROP", {{"NAME", 'C', 12}, {"NUM", 'N', 8, 2}, {"PAD", 'C', 88}});
}

// The model of one tag: its entries in index order.
struct TModel {
    const TTagDefinition* definition;
    std::unique_ptr<TIndexKeyExpression> expression;
    std::set<std::pair<std::string, uint32_t>> entries;
    std::map<std::string, uint32_t> uniqueKeys;

    bool Qualifies(const std::string& record, int recNo) {
        return expression->ForResult(record, recNo);
    }
    std::string KeyOf(const std::string& record, int recNo) {
        TKeyVariant value;
        expression->Key(record, recNo, value);
        std::string key;
        CdxEncodeKey(value, expression->KeyType(), expression->KeyLength(), key);
        return key;
    }
    void Add(const std::string& record, int recNo) {
        if (!Qualifies(record, recNo)) return;
        const std::string key = KeyOf(record, recNo);
        if (definition->unique) {
            if (uniqueKeys.count(key)) return;
            uniqueKeys[key] = static_cast<uint32_t>(recNo);
        }
        entries.insert({key, static_cast<uint32_t>(recNo)});
    }
    void Remove(const std::string& record, int recNo) {
        if (!Qualifies(record, recNo)) return;
        const std::string key = KeyOf(record, recNo);
        if (entries.erase({key, static_cast<uint32_t>(recNo)}) && definition->unique) {
            uniqueKeys.erase(key);
        }
    }
    // A tag only changes when its key or FOR result changes: a unique tag
    // does not take up a key just because another field of its record changed.
    void Update(const std::string& old, const std::string& record, int recNo) {
        if (old.substr(1) == record.substr(1)) return;  // the deletion flag alone
        const bool oldFor = Qualifies(old, recNo);
        const bool newFor = Qualifies(record, recNo);
        if (oldFor == newFor && (!oldFor || KeyOf(old, recNo) == KeyOf(record, recNo))) return;
        Remove(old, recNo);
        Add(record, recNo);
    }
    std::vector<uint32_t> Order() const {
        std::vector<uint32_t> order;
        for (const auto& entry : entries) order.push_back(entry.second);
        if (definition->descending) std::reverse(order.begin(), order.end());
        return order;
    }
};

class TRandomRecords {
public:
    explicit TRandomRecords(uint32_t seed) : random_(seed) {}

    std::string Name() {
        // Short names over a small alphabet: equal names and names that
        // begin other names are common.
        static const char* const kCommon[] = {"", "A", "AB", "ABC", "ABCD", "B", "BA", "BAB", "Z"};
        if (Pick(3) == 0) return kCommon[Pick(std::size(kCommon))];
        std::string name;
        const size_t length = 1 + Pick(12);
        for (size_t i = 0; i < length; ++i) name += static_cast<char>('A' + Pick(3));
        return name;
    }
    std::string Number(int positivePercent) {
        const int magnitude = static_cast<int>(Pick(4000));
        const bool positive = static_cast<int>(Pick(100)) < positivePercent;
        const double value = (positive ? magnitude : -magnitude) / 100.0;
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.2f", value);
        return buffer;
    }
    std::string Pad() {
        if (Pick(2) == 0) return "";
        return std::string(1 + Pick(20), static_cast<char>('a' + Pick(2)));
    }
    size_t Pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random_); }

private:
    std::mt19937 random_;
};

class CdxMaintenanceTest : public ::testing::TestWithParam<std::tuple<uint32_t, bool>> {};

TEST_P(CdxMaintenanceTest, RandomAppendsAndUpdatesKeepEveryTagEqualToTheModel) {
    const auto [seed, shared] = GetParam();
    TRandomRecords random(seed);
    TTestTable table = MakeTable();
    TTestKeyCompiler compiler(table);
    TScratchFolder folder;
    const std::string path = folder.File("PROP.CDX");

    const auto makeRecord = [&](int positivePercent) {
        std::string record = table.Blank();
        table.Put(record, "NAME", random.Name());
        table.Put(record, "NUM", random.Number(positivePercent));
        table.Put(record, "PAD", random.Pad());
        return record;
    };
    // Tags built in bulk over a first batch of records, then kept up.
    for (int i = 0; i < 300; ++i) table.Append(makeRecord(70));
    std::vector<TModel> models;
    for (const TTagDefinition& definition : kTags) {
        AddIndexTag(path, definition.name, definition.key, definition.forExpression,
                    !definition.unique, definition.descending, false, compiler, table);
        TModel model{
            &definition, compiler.Compile(definition.key, definition.forExpression), {}, {}};
        for (int r = 1; r <= table.RecordCount(); ++r) model.Add(table.Record(r), r);
        models.push_back(std::move(model));
    }
    TCdxIndexList list(table, compiler);
    TCdxFile& file = list.Open(path, shared, true);

    const auto verify = [&](int step) {
        for (auto& model : models) {
            SCOPED_TRACE(std::string(model.definition->name) + " after step " +
                         std::to_string(step));
            TCdxTag* tag = file.FindTag(model.definition->name);
            ASSERT_NE(tag, nullptr);
            std::vector<uint32_t> forward, backward;
            for (bool ok = tag->First(); ok; ok = tag->Next()) forward.push_back(tag->RecNo());
            for (bool ok = tag->Last(); ok; ok = tag->Prior()) backward.push_back(tag->RecNo());
            const std::vector<uint32_t> expected = model.Order();
            ASSERT_EQ(forward, expected);
            ASSERT_EQ(backward, std::vector<uint32_t>(expected.rbegin(), expected.rend()));
            ASSERT_EQ(CheckCdxTag(*tag, &table), std::vector<std::string>{});
        }
    };

    // Three phases. Numbers drift from mostly positive to mostly negative,
    // so the FOR tag on NUM>0 first grows and then shrinks; names drift
    // towards "A", so whole regions of the name tags empty out. At last every
    // record in turn gets a number of 20 or more, which empties the deep
    // tag BIGD (FOR NUM<20) completely: leaves and interior nodes are
    // removed, thin ones merged and the root shrinks back to a leaf.
    constexpr int kSteps = 3200;
    constexpr int kDrift = 1000;
    constexpr int kSweep = 2000;
    for (int step = 1; step <= kSteps; ++step) {
        const int positivePercent = step < kDrift ? 80 : 5;
        const size_t action = random.Pick(10);
        if (step <= kSweep && action < 3 && table.RecordCount() < 1200) {
            const std::string record = makeRecord(positivePercent);
            const int recNo = table.Append(record, &list);
            for (auto& model : models) model.Add(record, recNo);
        } else {
            const int recNo = step > kSweep
                                  ? 1 + (step - kSweep - 1) % table.RecordCount()
                                  : 1 + static_cast<int>(random.Pick(table.RecordCount()));
            const std::string old = table.Record(recNo);
            std::string record = old;
            if (step > kSweep) {
                table.Put(record, "NUM", std::to_string(20 + random.Pick(40)));
            } else {
                switch (random.Pick(5)) {
                    case 0:
                        table.Put(record, "NAME", random.Name());
                        break;
                    case 1:
                        table.Put(record, "NUM", random.Number(positivePercent));
                        break;
                    case 2:
                        table.Put(record, "PAD", random.Pad());
                        break;
                    case 3:
                        record[0] = record[0] == '*' ? ' ' : '*';  // the deletion flag alone
                        break;
                    default:
                        table.Put(record, "NAME", step < kDrift ? random.Name() : "A");
                        table.Put(record, "NUM", random.Number(positivePercent));
                        break;
                }
            }
            table.Update(recNo, record, &list);
            for (auto& model : models) model.Update(old, record, recNo);
        }
        if (step % 40 == 0 || step == kSteps) {
            verify(step);
            if (HasFatalFailure()) return;
        }
    }
    EXPECT_EQ(file.FindTag("BIGD")->KeyCount(), 0u);
    // A reindex rebuilds every tag with the same contents (a unique tag
    // takes back keys that updates let go).
    list.Reindex();
    for (auto& model : models) {
        model.entries.clear();
        model.uniqueKeys.clear();
        for (int r = 1; r <= table.RecordCount(); ++r) model.Add(table.Record(r), r);
    }
    verify(kSteps + 1);
}

INSTANTIATE_TEST_SUITE_P(Seeds, CdxMaintenanceTest,
                         ::testing::Values(std::make_tuple(1u, false), std::make_tuple(2u, false),
                                           std::make_tuple(3u, true), std::make_tuple(4u, false),
                                           std::make_tuple(5u, true)));

}  // namespace
