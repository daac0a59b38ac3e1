// A price list that cannot serve is named, with its fault, when an order is to
// start from it; the open order stays open, and a sound copy works again.
#include <gtest/gtest.h>

#include "common/Exceptions.h"
#include "store/InstallTable.h"
#include "store/TableSchemas.h"
#include "tests/store/OrderTestSupport.h"

namespace fs = std::filesystem;

// A damaged price list must stop only the new order it is asked to start from, and the order
// already open must stay current.
TEST(SupplierPriceAtStart, DamagedPriceListStopsOnlyTheNewOrder) {
    TStoreFixture f{DemoInstallation(50)};
    TDM& dm = f.Create();
    ASSERT_FALSE(dm.StartFailed());
    dm.NewOrder(false);
    const std::string open = dm.CurrentOrder();
    const fs::path price = dm.PriceFile();
    // These intact bytes are kept so that the truncated case and the final restore can use them.
    const std::string sound = ReadFileBytes(price);

    // Dropping only the entry that starts with "BOX;" removes the field named exactly BOX and
    // keeps any longer name that begins with BOX.
    std::vector<std::string> withoutBox;
    for (const std::string& field : TableSchemas::Price())
        if (!field.starts_with("BOX;")) withoutBox.push_back(field);
    struct TCase {
        const char* name;
        std::function<void()> damage;
        const char* says;
    };
    // Each case overwrites the whole file. The truncated case cuts the saved copy, not whatever
    // the previous case left, so the cases do not depend on one another.
    const TCase cases[] = {
        {"garbage", [&] { WriteFileBytes(price, "no table here"); }, "повреждена"},
        {"truncated", [&] { WriteFileBytes(price, sound.substr(0, sound.size() / 2)); },
         "обрезана"},
        {"missing field", [&] { CreateInstallTable(price, withoutBox, dm.GetPriceKey()); },
         "нет поля BOX"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.damage();
        try {
            dm.NewOrder(false);
            ADD_FAILURE() << "a new order started";
        } catch (const Exception& e) {
            // The message must name the file by its file name alone and also carry the fault text
            // expected for this case.
            EXPECT_NE(e.Message().find(price.filename().string()), std::string::npos) << e.Message();
            EXPECT_NE(e.Message().find(c.says), std::string::npos) << e.Message();
        }
        EXPECT_EQ(dm.CurrentOrder(), open);
    }
    // Writing the intact bytes back must let a new order start, and it must differ from the one
    // opened at the beginning.
    WriteFileBytes(price, sound);
    dm.NewOrder(false);
    EXPECT_NE(dm.CurrentOrder(), open);
}
