// What the main window is told about an order being opened or moved: its
// own price list, and the filter it is shown with.
#include <gtest/gtest.h>

#include "common/IniFile.h"
#include "common/MessageBox.h"
#include "tests/store/OrderTestSupport.h"
#include "tests/store/PriceTestSupport.h"

namespace fs = std::filesystem;

TEST(OrderWindow, OpeningAnOrderShowsItsOwnPriceList) {
    TStoreFixture f(DemoInstallation(20));
    TDM& dm = f.Create();
    TRecordingWindow window;
    dm.SetMainWindow(&window);
    dm.SetCurrentClient(3);
    dm.NewOrder(false);
    SetQuantity(dm, 3, 2);
    const std::string number = dm.CurrentOrder();
    dm.CloseCurrentOrder(false);
    window.calls.clear();
    dm.OpenOrder(number, 0);
    EXPECT_EQ(window.Last("ShowPriceList:"), "price3");
    // The description is found whatever the letter case of the name.
    EXPECT_EQ(dm.OrderPriceComment("PRICE3.DBF"), "Прайс-лист для постоянных клиентов");
    dm.CloseCurrentOrder(false);
    dm.SetMainWindow(nullptr);
}

TEST(OrderWindow, AMovedOrderKeepsItsFilterAndTheListSaysSo) {
    TStoreFixture f(DemoInstallation(20));
    TDM& dm = f.Create();
    TRecordingWindow window;
    dm.SetMainWindow(&window);
    dm.SetCurrentClient(1);
    dm.NewOrder(false);
    SetQuantity(dm, 3, 2);
    dm.OrderApplyFilter(1);  // ordered rows, entry 1 of the list
    ASSERT_EQ(window.selectedFilter, 1);
    f.Port().Answer(MsgBox::IdOk);  // the order follows the new client
    dm.SetCurrentClient(2);
    EXPECT_EQ(dm.hdsOrder.Filter(), "ORDER>0");
    EXPECT_EQ(window.selectedFilter, 1);
    EXPECT_EQ(dm.OrderClientId(dm.CurrentOrder()), 2);
    dm.CloseCurrentOrder(false);
    dm.SetMainWindow(nullptr);
}
