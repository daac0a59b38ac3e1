// The data module on a fresh installation: every table opens, the remembered
// client becomes current and is remembered again at the end.
#include <gtest/gtest.h>

#include "tests/store/StoreTestSupport.h"

TEST(DataModule, OpensEveryTableOfAFreshInstallation) {
    TStoreFixture f;
    TDM& dm = f.Create();
    EXPECT_FALSE(dm.StartFailed()) << (f.Port().Texts().empty() ? "" : f.Port().Texts()[0]);
    for (TDbfDataSet* ds : {&dm.hdsParams, &dm.hdsClients, &dm.hdsArchivH, &dm.hdsArchiv,
                            &dm.hdsFilters, &dm.hdsTypes})
        EXPECT_TRUE(ds->Active()) << ds->TableName();
    EXPECT_EQ(dm.hdsParams.RecordCount(), 1);
    EXPECT_EQ(dm.hdsClients.RecordCount(), 1);
    EXPECT_EQ(dm.hdsClients.FieldByName("ID").AsInteger(), 1);
    EXPECT_EQ(dm.hdsParams.FieldByName("CONN_MODE").AsString(), "NONE");
    EXPECT_TRUE(f.Port().Boxes().empty());
}
