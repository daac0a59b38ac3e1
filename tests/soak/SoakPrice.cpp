/*
 * Rewrites one day's supplier price table in place with a generator seeded from the run seed and
 * the day. It finds the highest numeric code, walks the original rows once to pick removals and
 * reprice others, appends copies of random rows under fresh codes, deletes the picked rows, packs
 * the table and reports the counts.
 */
#include "tests/soak/SoakPrice.h"

#include <cmath>
#include <set>
#include <string>

#include "engine/data/DbfDataSet.h"
#include "tests/soak/SoakRandom.h"

namespace fs = std::filesystem;

TPriceDayReport MakeDayPriceList(const fs::path& table, int day, uint64_t seed) {
    // Each day gets its own stream from one run seed: seed 1 on day 2 starts from 1000005.
    TSoakRandom random(seed * 1000003ULL + static_cast<uint64_t>(day));
    TPriceDayReport report;
    TDbfDataSet price;
    price.SetDatabaseName(table.parent_path().string());
    price.SetTableName(table.filename().string());
    price.SetExclusive(true);
    price.SetTranslateASCII(true);
    price.Open();

    // The highest code so far: new goods continue after it.
    int64_t lastId = 0;
    // Captured before any append, so the record numbers drawn below refer only to the original
    // rows.
    const int rows = price.RecordCount();
    for (price.First(); !price.Eof(); price.Next())
        lastId = std::max<int64_t>(lastId, std::stoll(price.FieldByName("ID").AsString()));

    std::set<int> removed;
    for (int recNo = 1; recNo <= rows; ++recNo) {
        // Out of 1000: below 10 (1%) the row is removed, 10..89 (8%) repriced, the rest left
        // alone.
        const int roll = random.Below(1000);
        if (roll < 10) {
            removed.insert(recNo);
        } else if (roll < 90) {
            price.GotoBookmark(std::to_string(recNo));
            const double old = price.FieldByName("PRICE").AsFloat();
            // Factor 0.900..1.100; e.g. 12.34 × 1.05 = 12.957, rounded to cents 12.96, and never
            // below 0.01.
            const double factor = 0.9 + random.Below(201) / 1000.0;
            price.Edit();
            price.FieldByName("PRICE").SetAsFloat(std::max(0.01, std::round(old * factor * 100) / 100));
            price.Post();
            ++report.changed;
        }
    }
    // One to two percent new rows: 500 rows give 5 + 0..5; under 100 rows give none, which also
    // keeps Below(rows) from running on an empty table.
    const int added = rows / 100 + random.Below(rows / 100 + 1);
    for (int i = 0; i < added; ++i) {
        price.GotoBookmark(std::to_string(1 + random.Below(rows)));
        std::vector<TFieldValue> values;
        for (int f = 0; f < price.FieldCount(); ++f) values.push_back(price.Fields(f).Value());
        price.Append();
        for (int f = 0; f < price.FieldCount(); ++f) price.Fields(f).SetValue(values[static_cast<size_t>(f)]);
        std::string id = std::to_string(++lastId);
        // Left-padded to 11 digits: 1235 becomes 00000001235.
        id = std::string(11 - std::min<size_t>(11, id.size()), '0') + id;
        price.FieldByName("ID").SetAsString(id);
        price.FieldByName("ORDER").SetAsInteger(0);
        // A copy of an earlier new row loses that row's mark first.
        std::string name = price.FieldByName("NAME").AsString();
        const std::string mark = "Новинка дня ";
        if (name.rfind(mark, 0) == 0 && name.find(": ") != std::string::npos)
            name = name.substr(name.find(": ") + 2);
        price.FieldByName("NAME").SetAsString(mark + std::to_string(day) + ": " + name);
        price.FieldByName("NEW").SetAsBoolean(true);
        price.Post();
    }
    // Deletion waits until after the copies, so rows picked for removal can still serve as copy
    // sources.
    for (int recNo : removed) {
        price.GotoBookmark(std::to_string(recNo));
        price.Delete();
    }
    report.removed = static_cast<int>(removed.size());
    report.added = added;
    price.PackTable();
    report.rows = price.RecordCount();
    price.Close();
    return report;
}
