/*
 * Builds a one-row fake table and checks that "PRICE * 2" evaluated against its record gives 12.5
 * * 2 = 25.
 */
#include <gtest/gtest.h>

#include "engine/ExpHandler.h"
#include "engine/ExpUserLink.h"
#include "tests/engine/FakeTable.h"

TEST(ExpSmoke, Basic) {
    TFakeTable t("PRICE", {"NAME;C;10;0", "PRICE;N;15;2"});
    t.Append({"Bolt M8", "12.5"});
    TExpUserLink link(&t);
    TExpHandler h(&link, "PRICE * 2");
    EXPECT_DOUBLE_EQ(h.Evaluate().number, 25);
}
