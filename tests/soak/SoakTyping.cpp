/*
 * Types a day's orders into the data module as a user would and records each non-empty one in the
 * ledger. For every order it picks distinct rows in shuffled order, posts quantities that follow
 * the box rule, sometimes posts a wrong multiple first and expects leaving the row to raise
 * EAbort, then retypes or zeroes some lines. It compares the module's line count and sum with its
 * own record, closes the order and appends it; each mismatch becomes a report text instead of
 * stopping the run.
 */
#include "tests/soak/SoakTyping.h"

#include <cmath>
#include <set>

#include "common/Exceptions.h"
#include "common/IniFile.h"
#include "store/DModule.h"
#include "tests/soak/SoakLedger.h"
#include "tests/soak/SoakRandom.h"

namespace {

const char* const kComments[] = {
    "Доставка до 12:00, въезд со двора",
    "Позвонить перед отгрузкой",
    "Счёт на ООО, оплата по факту",
    "Срочно; \"экспресс\" = да",
    "",
};

// A quantity the box rule accepts for the row the cursor stands on.
int GoodQuantity(TDM& dm, TSoakRandom& random) {
    // With box 6 and BOX_MULT set this gives 6..30 in whole boxes; otherwise any 1..40.
    const int box = dm.hdsOrder.FieldByName("BOX").AsInteger();
    if (box > 1 && dm.hdsOrder.FieldByName("BOX_MULT").AsBoolean())
        return box * random.Between(1, 5);
    return random.Between(1, 40);
}

void Put(TDM& dm, int quantity) {
    dm.hdsOrder.Edit();
    dm.hdsOrder.FieldByName("ORDER").SetAsInteger(quantity);
    dm.hdsOrder.Post();
}

void Fault(TTypingReport& report, const std::string& order, const std::string& text) {
    report.faults.push_back("order " + order + ": " + text);
}

}  // namespace

TTypingReport TypeOrders(TDM& dm, TSoakRandom& random, int orders, int day, int minLines,
                         int maxLines, const std::filesystem::path& ledger) {
    TTypingReport report;
    for (int n = 0; n < orders; ++n) {
        dm.NewOrder(false);
        TLedgerOrder order;
        order.number = dm.CurrentOrder();
        order.client = dm.ClientId();
        order.day = day;
        if (order.number.empty()) {
            Fault(report, "?", "no new order started");
            continue;
        }
        TDbfDataSet& table = dm.hdsOrder;
        const int rows = table.RecordCount();
        // Capped at the row count so the loop below, which draws distinct record numbers, can
        // finish.
        const int want = std::min(rows, random.Between(minLines, maxLines));
        std::set<int> chosen;
        while (static_cast<int>(chosen.size()) < want) chosen.insert(random.Between(1, rows));
        // The user jumps about the list, not down it.
        std::vector<int> typed(chosen.begin(), chosen.end());
        // Fisher–Yates shuffle driven by the soak generator, so the typing order repeats for a
        // seed.
        for (size_t i = typed.size(); i > 1; --i)
            std::swap(typed[i - 1], typed[static_cast<size_t>(random.Below(static_cast<int>(i)))]);

        // Mirrors the window in the ledger's line map: a zero quantity drops the line, otherwise
        // ID and PRICE_FOR are read from the row under the cursor, so it must run right after Put
        // on that row.
        const auto record = [&](int recNo, int quantity) {
            if (quantity == 0) {
                order.lines.erase(recNo);
                return;
            }
            order.lines[recNo] = {table.FieldByName("ID").AsString(), recNo, quantity,
                                  table.FieldByName("PRICE_FOR").AsFloat()};
        };
        for (size_t i = 0; i < typed.size(); ++i) {
            const int recNo = typed[i];
            table.GotoBookmark(std::to_string(recNo));
            const int box = table.FieldByName("BOX").AsInteger();
            const int quantity = GoodQuantity(dm, random);
            // One box-rule row in ten: quantity + 1 is never a multiple of a box above 1.
            if (box > 1 && table.FieldByName("BOX_MULT").AsBoolean() && random.Chance(10)) {
                // A wrong multiple: posted, then the cursor must not leave it.
                Put(dm, quantity + 1);
                try {
                    // Moving to another row must throw EAbort; if it does not, the fault is noted
                    // and the cursor is put back before the right quantity is posted.
                    table.GotoBookmark(std::to_string(recNo == 1 ? 2 : 1));
                    Fault(report, order.number, "the box rule let the cursor leave row " +
                                                    std::to_string(recNo));
                    table.GotoBookmark(std::to_string(recNo));
                } catch (const EAbort&) {
                    ++report.boxStops;
                }
            }
            Put(dm, quantity);
            record(recNo, quantity);
        }
        // Some lines changed afterwards, some set back to 0.
        for (int recNo : typed) {
            if (!random.Chance(8)) continue;
            table.GotoBookmark(std::to_string(recNo));
            // Of the 8% revisited lines, 40% are zeroed and drop out of the ledger; the rest get a
            // fresh valid quantity.
            const int quantity = random.Chance(40) ? 0 : GoodQuantity(dm, random);
            Put(dm, quantity);
            record(recNo, quantity);
        }
        // One choice in five is empty and writes no settings file entry.
        order.comment = kComments[random.Below(static_cast<int>(std::size(kComments)))];
        if (!order.comment.empty()) {
            order.comment += " (день " + std::to_string(day) + ")";
            TIniFile(dm.OrderSettingsFile(order.number))
                .WriteString("Options", "Comments", order.comment);
        }

        if (dm.OrderedLinesTotal() != static_cast<int>(order.lines.size()))
            Fault(report, order.number,
                  "the window shows " + std::to_string(dm.OrderedLinesTotal()) +
                      " ordered lines, " + std::to_string(order.lines.size()) + " were typed");
        // Allows half a cent per line plus one: four lines tolerate 0.025.
        if (std::fabs(dm.OrderSumTotal() - order.Sum()) > 0.005 * (1 + order.lines.size()))
            Fault(report, order.number,
                  "the window shows the sum " + std::to_string(dm.OrderSumTotal()) +
                      ", the lines make " + std::to_string(order.Sum()));
        if (!dm.CloseCurrentOrder(false)) Fault(report, order.number, "did not close");
        if (!dm.OrderExists(order.number)) Fault(report, order.number, "not kept after closing");
        if (order.lines.empty()) continue;  // an empty order is removed, not sent
        AppendLedgerOrder(ledger, order);
        ++report.orders;
        report.lines += static_cast<int>(order.lines.size());
    }
    return report;
}
