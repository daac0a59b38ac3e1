/*
 * Checks RunGuarded against five kinds of work. It returns true only when the work finishes. It
 * shows one error box for an Exception, a standard exception or any other thrown value, and no box
 * for Abort. Each case gets its own scripted port, so boxes never carry over between cases.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "common/Exceptions.h"
#include "common/ScriptedPort.h"
#include "ui/common/Guard.h"

namespace {

struct TCase {
    const char* what;
    void (*work)();
    bool result;
    int boxes;
    const char* text;
};

}  // namespace

TEST(Guard, ShowsFailuresInTheErrorBoxAndSwallowsTheAbort) {
    const TCase cases[] = {
        {"success", [] {}, true, 0, ""},
        {"failure", [] { throw Exception("Таблица занята"); }, false, 1, "Таблица занята"},
        {"library failure", [] { throw std::runtime_error("bad"); }, false, 1, "bad"},
        {"abort", [] { Abort(); }, false, 0, ""},
        {"unknown", [] { throw 42; }, false, 1, "Unknown error"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TScriptedPort port;
        TUserInterfaceScope scope(port);
        EXPECT_EQ(RunGuarded(c.work), c.result);
        ASSERT_EQ(static_cast<int>(port.Boxes().size()), c.boxes);
        if (c.boxes) {
            EXPECT_EQ(port.Boxes()[0].text, c.text);
            EXPECT_EQ(port.Boxes()[0].caption, "Программа электронного заказа");
            // Only the flag bits under 0x70 are compared, so the box's other flag bits may differ.
            EXPECT_EQ(port.Boxes()[0].flags & 0x70u, 0x10u);
        }
    }
}
