// The dataset helpers every layer uses: aggregates in one pass, the filter
// switch, writing NAME=VALUE text into fields, copying same-named fields.
#include <gtest/gtest.h>

#include <clocale>

#include "common/DataSetHelpers.h"
#include "common/FixedFormat.h"
#include "engine/base/Exception.h"
#include "tests/store/StoreTestSupport.h"

namespace {

// LC_ALL with a decimal comma for the scope, when the machine has one.
class TCommaLocaleGuard {
public:
    // Tries the names in order and stops at the first one setlocale accepts. If the machine has
    // none, the locale is left alone and the test runs under it.
    TCommaLocaleGuard() {
        for (const char* name : {"ru_RU.UTF-8", "ru_RU.utf8", "de_DE.UTF-8"})
            if (std::setlocale(LC_ALL, name)) return;
    }
    // Resets to "C" whatever the locale was before the guard.
    ~TCommaLocaleGuard() { std::setlocale(LC_ALL, "C"); }
};

// The demo price list opened by itself.
class TPrice {
public:
    // Opens price.dbf of the folder without the data module, so the helpers are tried on a dataset
    // nothing else touches.
    explicit TPrice(const std::filesystem::path& folder) {
        ds.SetDatabaseName(folder.string());
        ds.SetTableName("price.dbf");
        ds.Open();
    }
    TDbfDataSet ds;
};

}  // namespace

TEST(DataSetHelpers, AggregatesCountAndSumInOnePassAndKeepThePosition) {
    TStoreFixture f(DemoInstallation(300));
    TPrice price(f.Folder());
    // The reference sum is made by a plain walk, so it does not depend on the helper under test.
    double sum = 0;
    for (price.ds.First(); !price.ds.Eof(); price.ds.Next())
        sum += price.ds.FieldByName("PRICE").AsFloat();
    price.ds.First();
    // Moving off the first record makes a lost position visible; the bookmark taken here must
    // match after aggregating.
    price.ds.MoveBy(41);
    const TBookmark at = price.ds.GetBookmark();
    // Returns one value per expression, in the order given. Lower case and blanks inside the
    // parentheses are accepted.
    const std::vector<double> totals = DataSetAggregates(price.ds, {"COUNT", "sum( PRICE )"});
    EXPECT_EQ(totals[0], 300);
    EXPECT_NEAR(totals[1], sum, 1e-6);
    EXPECT_EQ(price.ds.GetBookmark(), at);
    // After the pass the controls must be enabled again and the wait cursor depth back to zero.
    EXPECT_FALSE(price.ds.ControlsDisabled());
    EXPECT_EQ(f.Port().WaitDepth(), 0);
    // Under a filter only the visible records count.
    SetTableFilter(price.ds, "NEW");
    const double newRows = DataSetAggregates(price.ds, {"COUNT"})[0];
    EXPECT_GT(newRows, 0);
    EXPECT_LT(newRows, 300);
    // An empty text switches filtering off, not just clears the expression.
    SetTableFilter(price.ds, "");
    EXPECT_FALSE(price.ds.Filtered());
    EXPECT_EQ(DataSetAggregates(price.ds, {"COUNT"})[0], 300);
    // Only COUNT and SUM are known, so AVG throws.
    EXPECT_THROW(DataSetAggregates(price.ds, {"AVG(PRICE)"}), Exception);
    price.ds.Close();
    // A closed dataset yields zeros, still one per expression.
    EXPECT_EQ(DataSetAggregates(price.ds, {"COUNT", "SUM(PRICE)"}), (std::vector<double>{0, 0}));
}

TEST(DataSetHelpers, TextGoesIntoFieldsByTheirKind) {
    TStoreFixture f(DemoInstallation(10));
    TPrice price(f.Folder());
    price.ds.Edit();
    TField& cost = price.ds.FieldByName("PRICE");
    TField& box = price.ds.FieldByName("BOX");
    TField& isNew = price.ds.FieldByName("NEW");
    TField& name = price.ds.FieldByName("NAME");
    {
        // Under a decimal-comma locale "12.5" must still parse as 12.5.
        TCommaLocaleGuard comma;  // numbers never follow the process locale
        EXPECT_TRUE(AssignFieldText(cost, "12.5"));
        EXPECT_DOUBLE_EQ(cost.AsFloat(), 12.5);
    }
    // A comma is refused even outside the guard, and the refused text leaves the field as it was.
    EXPECT_FALSE(AssignFieldText(cost, "12,5"));
    EXPECT_DOUBLE_EQ(cost.AsFloat(), 12.5);
    EXPECT_TRUE(AssignFieldText(box, "24"));
    EXPECT_EQ(box.AsInteger(), 24);
    EXPECT_FALSE(AssignFieldText(box, "2x"));
    // Eight digits do not fit the field, so the value is refused like "2x" and 24 stays.
    EXPECT_FALSE(AssignFieldText(box, "99999999"));  // does not fit N 6
    EXPECT_EQ(box.AsInteger(), 24);
    // "t" and "FAL" are read as logicals, while "yes" is refused.
    EXPECT_TRUE(AssignFieldText(isNew, "t"));
    EXPECT_TRUE(isNew.AsBoolean());
    EXPECT_TRUE(AssignFieldText(isNew, "FAL"));
    EXPECT_FALSE(isNew.AsBoolean());
    EXPECT_FALSE(AssignFieldText(isNew, "yes"));
    EXPECT_TRUE(AssignFieldText(name, "Чай «Ёлка»"));
    EXPECT_EQ(name.AsString(), "Чай «Ёлка»");
    // An empty text is accepted and clears a string field.
    EXPECT_TRUE(AssignFieldText(name, ""));
    EXPECT_EQ(name.AsString(), "");
    price.ds.Cancel();

    // Keys match in any case and may have blanks around '='. Unknown names and lines without '='
    // are skipped. The helper edits and posts by itself, so the dataset is back in browse state.
    AssignFieldValues(price.ds,
                      {"price=3.25", "Box = 6", "NOSUCH=1", "no equals sign", "BOX_MULT=True"});
    EXPECT_EQ(price.ds.State(), dsBrowse);
    EXPECT_DOUBLE_EQ(price.ds.FieldByName("PRICE").AsFloat(), 3.25);
    EXPECT_EQ(price.ds.FieldByName("BOX").AsInteger(), 6);
    EXPECT_TRUE(price.ds.FieldByName("BOX_MULT").AsBoolean());
}

TEST(DataSetHelpers, CopyFieldValuesTakesSameNamedFields) {
    TStoreFixture f(DemoInstallation(10));
    TPrice price(f.Folder());
    TDM& dm = f.Create();
    dm.hdsArchiv.Append();
    // Fields of the same name are copied into the appended record, which stays unposted in insert
    // state.
    CopyFieldValues(price.ds, dm.hdsArchiv);
    EXPECT_EQ(dm.hdsArchiv.FieldByName("NAME").AsString(), price.ds.FieldByName("NAME").AsString());
    EXPECT_EQ(dm.hdsArchiv.FieldByName("ID").AsString(), price.ds.FieldByName("ID").AsString());
    EXPECT_DOUBLE_EQ(dm.hdsArchiv.FieldByName("PRICE").AsFloat(),
                     price.ds.FieldByName("PRICE").AsFloat());
    EXPECT_EQ(dm.hdsArchiv.State(), dsInsert);  // nothing posted
    dm.hdsArchiv.Cancel();
    dm.hdsArchiv.Append();
    // The field list limits the copy to ID, so NAME stays empty.
    CopyFieldValues(price.ds, dm.hdsArchiv, "ID");
    EXPECT_EQ(dm.hdsArchiv.FieldByName("ID").AsString(), price.ds.FieldByName("ID").AsString());
    EXPECT_EQ(dm.hdsArchiv.FieldByName("NAME").AsString(), "");
    dm.hdsArchiv.Cancel();
    // Edit and post shortcuts.
    EditIfBrowsing(dm.hdsParams);
    EXPECT_EQ(dm.hdsParams.State(), dsEdit);
    // PostOrCancel cancels an edit that changed nothing.
    PostOrCancel(dm.hdsParams);  // unmodified: cancelled
    EXPECT_EQ(dm.hdsParams.State(), dsBrowse);
    EditIfBrowsing(dm.hdsParams);
    dm.hdsParams.FieldByName("CONN_COUNT").SetAsInteger(4);
    PostIfEditing(dm.hdsParams);
    EXPECT_EQ(dm.hdsParams.FieldByName("CONN_COUNT").AsInteger(), 4);
    // CancelIfEditing is a no-op once the record is already posted.
    CancelIfEditing(dm.hdsParams);
    EXPECT_EQ(dm.hdsParams.State(), dsBrowse);
}
