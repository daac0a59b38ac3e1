// Compiles and evaluates arbitrary expression text against a small table.
// The first byte chooses the handler settings and the record; the rest is
// the expression. Expression and record errors (EDbfError) are expected;
// anything else (a crash, a sanitizer report, another exception, a hang or
// a huge allocation) is a finding.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/base/Exception.h"
#include "engine/expr/ExpHandler.h"
#include "engine/expr/ExpUserLink.h"
#include "store/FormulaVariables.h"
#include "store/UDFRound.h"
#include "tests/engine/expr/FakeTable.h"

namespace {

struct Fixture {
    TFakeTable table{"PRICE",
                     {"ID;C;11;0", "NAME;C;30;0", "PRICE;N;15;2", "ORDER;N;6;0", "SHIPPED;D;8;0",
                      "NEW;L;1;0", "NOTE;M;10;0", "CODE;I;4;0"}};
    std::unique_ptr<TExpUserLink> ansi, oem;

    Fixture() {
        RegisterUDFRound();
        table.Append({"1000001", "Bolt M8 zinc", "12.50", "3", "20240315", "T", "memo", "abcd"});
        table.Append({"", "", "", "", "", "", "", ""});
        table.Append({"1000003", "\xE1\xEE\xEB\xF2 *?%_", "-0.01", "-7", "20021331", "?", "",
                      "\xFF\xFF\xFF\xFF"});
        ansi = std::make_unique<TExpUserLink>(&table);
        table.SetTranslateASCII(true);
        oem = std::make_unique<TExpUserLink>(&table);
        table.SetTranslateASCII(false);
        for (TExpUserLink* link : {ansi.get(), oem.get()})
            AddFormulaVariables(
                *link, [] { return -5; }, [] { return 30; });
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Fixture fixture;
    if (size == 0) return 0;
    const uint8_t flags = data[0];
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    fixture.table.Go(1 + (flags >> 4) % 4);  // record 4 is past the end: a blank buffer
    try {
        TExpHandler handler((flags & 8) ? fixture.oem.get() : fixture.ansi.get(), text,
                            (flags & 4) != 0);
        handler.SetCaseInsensitive((flags & 1) != 0);
        handler.SetPartialCompare((flags & 2) == 0);
        handler.Evaluate();
        TKeyVariant key;
        handler.EvaluateKey(key);
        handler.KeyShape();
        handler.Render();
    } catch (const EDbfError&) {
    }
    return 0;
}
