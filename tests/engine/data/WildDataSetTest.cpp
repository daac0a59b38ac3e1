// Datasets over tables written by other programs (tests/data/wild, made by
// make_wild.py): field names in the table's code page, binary field types in
// filters and expressions.

#include "tests/engine/data/DbfDataSetTestSupport.h"

namespace {

using WildDataSetTest = DbfDataSetTestBase;

TEST_F(WildDataSetTest, CyrillicFieldNamesFollowTheTableCodePage) {
    struct Case {
        const char* table;
        bool translate;
    };
    const Case cases[] = {{"cyrillic866.dbf", true}, {"cyrillic1251.dbf", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        CopyFixture(std::string("wild/") + c.table);
        TDbfDataSet ds;
        ds.SetTranslateASCII(c.translate);
        OpenOn(ds, c.table);
        EXPECT_EQ(ds.FieldByName("ЦЕНА").AsFloat(), 1.5);
        EXPECT_EQ(ds.FieldByName("ТОВАР").AsString(), "Хлеб");
        ds.SetFilter("ЦЕНА > 1 .AND. ТОВАР = 'Хлеб'");
        ds.SetFiltered(true);
        EXPECT_EQ(VisibleRecNos(ds), std::vector<int>{1});
        ds.SetFilter("ЦЕНА > 2");
        EXPECT_EQ(VisibleRecNos(ds), std::vector<int>{});
    }
}

}  // namespace
