/*
 * Checks the pure rules behind the exchange actions dialog: InitialActionsState turns the defaults
 * into the state of four boxes and the OK button, ApplyDependentRule recomputes that state after a
 * click, ActionSetOf packs the checked boxes into a bit set, and HasOrderFiles and HasOutFiles
 * look at folder contents. Box and Shown render a whole state as one string, so each expected
 * state reads as a single line and a mismatch shows every box at once.
 */
#include <gtest/gtest.h>

#include "ExchangeTestSupport.h"
#include "exchange/ExchActnsRules.h"

namespace fs = std::filesystem;

namespace {

// A box as "enabled/checked" letters: "EC", "E-", "-C", "--".
std::string Box(const TActionBox& box) {
    return std::string(box.enabled ? "E" : "-") + (box.checked ? "C" : "-");
}

// Boxes always come in the same order (price, info, orders, files), followed by only the enabled
// letter of OK, since OK has no checked state.
std::string Shown(const TExchActionsState& s) {
    return "price " + Box(s.getPrice) + " info " + Box(s.getInfo) + " orders " + Box(s.sendOrders) +
           " files " + Box(s.fileExchange) + " ok " + (s.okEnabled ? "E" : "-");
}

}  // namespace

TEST(ExchActnsRules, InitialState) {
    struct TCase {
        TExchActionsDefaults d;  // orders, out, defPrice, defInfo, defOrders, defNoPrc, getInfo
        std::string shown;
        // The expected sets in the cases fit price 1, info 2, orders 4 and files 16; for example,
        // 19 is 1 + 2 + 16 and 20 is 4 + 16.
        uint8_t set;
    } cases[] = {
        // Nothing to send, nothing by default: only prices (and info) offered, OK disabled.
        {{false, false, false, false, false, false, false},
         "price E- info -- orders -- files -- ok -",
         0},
        {{false, false, false, false, false, false, true},
         "price E- info -- orders -- files -- ok -",
         0},
        {{false, false, true, true, false, false, true},
         "price EC info EC orders -- files -- ok E",
         3},
        // Descriptions wanted but the supplier has none.
        {{false, false, true, true, false, false, false},
         "price EC info -- orders -- files -- ok E",
         1},
        {{false, false, true, false, false, false, true},
         "price EC info E- orders -- files -- ok E",
         1},
        // Orders present: checked only with DEF_ORDERS.
        {{true, false, true, true, false, true, true},
         "price EC info EC orders E- files -- ok E",
         3},
        {{true, false, true, true, true, false, true},
         "price EC info EC orders EC files -- ok E",
         7},
        // DEF_NO_PRC with orders to send: only the sending actions.
        {{true, true, true, true, true, true, true},
         "price E- info -- orders EC files EC ok E",
         20},
        // DEF_NO_PRC without orders present has no effect.
        {{false, true, true, true, true, true, true},
         "price EC info EC orders -- files EC ok E",
         19},
        // DEF_ORDERS without orders present.
        {{false, false, false, false, true, false, false},
         "price E- info -- orders -- files -- ok -",
         0},
    };
    // Each case checks both the rendered boxes and the packed set, so a box shown checked but left
    // out of the set still fails.
    for (const TCase& c : cases) {
        const TExchActionsState s = InitialActionsState(c.d);
        EXPECT_EQ(Shown(s), c.shown);
        EXPECT_EQ(ActionSetOf(s), c.set) << c.shown;
    }
}

// With no default flags nothing starts checked and OK is disabled; each change to a checked flag
// is followed by ApplyDependentRule, which here enables info only while price is checked and
// enables OK once any box is checked.
TEST(ExchActnsRules, ClicksFollowTheDependentRule) {
    TExchActionsDefaults d;
    d.getInfo = true;
    d.ordersPresent = true;
    TExchActionsState s = InitialActionsState(d);
    EXPECT_EQ(Shown(s), "price E- info -- orders E- files -- ok -");
    s.getPrice.checked = true;
    ApplyDependentRule(s, d.getInfo);
    EXPECT_EQ(Shown(s), "price EC info E- orders E- files -- ok E");
    s.getInfo.checked = true;
    ApplyDependentRule(s, d.getInfo);
    EXPECT_EQ(ActionSetOf(s), ExchGetPrice | ExchGetInfo);
    // Unchecking prices takes the descriptions with it.
    s.getPrice.checked = false;
    // The info box loses both its check and its enabled state, so the set below holds orders
    // alone.
    ApplyDependentRule(s, d.getInfo);
    EXPECT_EQ(Shown(s), "price E- info -- orders E- files -- ok -");
    s.sendOrders.checked = true;
    ApplyDependentRule(s, d.getInfo);
    EXPECT_EQ(Shown(s), "price E- info -- orders EC files -- ok E");
    EXPECT_EQ(ActionSetOf(s), ExchSendOrders);
}

// A folder named sub.dbf inside Orders and an .ini file do not count as order files, and a
// subfolder in out does not count as an out file; only the regular files 1.DBF and letter turn
// both answers true.
TEST(ExchActnsRules, FolderContents) {
    const fs::path data = exchange_test::ScratchFolder();
    EXPECT_FALSE(HasOrderFiles(data));
    EXPECT_FALSE(HasOutFiles(data));
    fs::create_directories(data / "Orders" / "sub.dbf");
    fs::create_directories(data / "out" / "folder");
    exchange_test::WriteFile(data / "Orders" / "1.ini", "");
    EXPECT_FALSE(HasOrderFiles(data));
    EXPECT_FALSE(HasOutFiles(data));
    exchange_test::WriteFile(data / "Orders" / "1.DBF", "");
    exchange_test::WriteFile(data / "out" / "letter", "");
    EXPECT_TRUE(HasOrderFiles(data));
    EXPECT_TRUE(HasOutFiles(data));
}
