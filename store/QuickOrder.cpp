// The batch write of a quick-order preview into the open order, with the
// rows written so far put back when it fails midway.
#include "store/QuickOrder.h"

#include <cmath>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "common/DataSetHelpers.h"
#include "common/SystemErrorText.h"
#include "common/Exceptions.h"
#include "common/Hourglass.h"
#include "common/ProgressPort.h"
#include "engine/data/TableHandler.h"
#include "store/DModule.h"
#include "store/OrderBatch.h"

namespace {

struct TWritten {
    int recNo;
    int64_t before;
};

void PutQuantity(TDbfDataSet& order, TField& field, int recNo, int64_t quantity) {
    order.GotoBookmark(std::to_string(recNo));
    order.Edit();
    field.SetAsInteger(static_cast<int32_t>(quantity));
    order.Post();
}

// The list lines that went into the given rows, for the message of a write
// that could not be undone.
std::string LinesOfRows(const TQuickOrderPreview& preview, const std::vector<TWritten>& rows) {
    std::vector<bool> written;
    for (const TWritten& w : rows) {
        if (static_cast<size_t>(w.recNo) >= written.size()) written.resize(w.recNo + 1);
        written[static_cast<size_t>(w.recNo)] = true;
    }
    std::string text;
    int shown = 0;
    for (const TQuickOrderLine& line : preview.lines) {
        if (!line.found || static_cast<size_t>(line.recNo) >= written.size() ||
            !written[static_cast<size_t>(line.recNo)])
            continue;
        if (shown == 20) {
            text += ", ...";
            break;
        }
        text += (shown ? ", " : "") + std::to_string(line.line);
        ++shown;
    }
    return text;
}

}  // namespace

TQuickOrderResult WriteQuickOrder(TDM& dm, const TQuickOrderPreview& preview,
                                  TProgressPort* progress) {
    TDbfDataSet& order = dm.hdsOrder;
    if (!order.Active() || dm.CurrentOrder().empty() || dm.CurrentOrder() != preview.order)
        throw Exception("Заказ изменился: составьте список заново");
    // A quantity being typed is posted first, as leaving the cell would.
    PostIfEditing(order);
    TQuickOrderResult result;
    if (preview.rows.empty()) return result;

    TField& quantityField = order.FieldByName("ORDER");
    TField& boxField = order.FieldByName("BOX");
    TField& boxMultField = order.FieldByName("BOX_MULT");
    const TBookmark home = order.GetBookmark();
    std::vector<TWritten> written;
    written.reserve(preview.rows.size());
    {
        THourglass hourglass;
        TOrderBatch batch(dm);
        if (progress) progress->ShowStatus("Запись списка в заказ");
        const size_t total = preview.rows.size();
        int shownPercent = -1;
        try {
            for (size_t i = 0; i < total; ++i) {
                const TQuickOrderRow& row = preview.rows[i];
                order.GotoBookmark(std::to_string(row.recNo));
                const int64_t before = std::llround(quantityField.AsFloat());
                const int64_t after = preview.mode == TQuickOrderMode::Replace
                                          ? row.listQuantity
                                          : before + row.listQuantity;
                const int64_t box = boxField.AsLargeInt();
                const bool fits =
                    after >= 0 && after <= kQuickOrderMaxQuantity &&
                    !(after > 0 && box > 0 && boxMultField.AsBoolean() && after % box != 0);
                if (!fits) continue;
                if (after == before) {
                    ++result.rowsUnchanged;
                } else {
                    // Noted first: a post that fails after its write still
                    // has the row put back.
                    written.push_back({row.recNo, before});
                    order.Edit();
                    quantityField.SetAsInteger(static_cast<int32_t>(after));
                    order.Post();
                    ++result.rowsWritten;
                }
                const int percent = static_cast<int>((i + 1) * 100 / total);
                if (progress && percent != shownPercent) {
                    shownPercent = percent;
                    progress->SetProgress(percent);
                }
            }
        } catch (const std::exception& e) {
            // The box rule on the row the user left stops the batch silently
            // before anything is written.
            if (written.empty() && dynamic_cast<const EAbort*>(&e)) {
                CancelIfEditing(order);
                throw;
            }
            const std::string message = FailureText(e);
            bool undone = true;
            try {
                CancelIfEditing(order);
                for (auto it = written.rbegin(); it != written.rend(); ++it)
                    PutQuantity(order, quantityField, it->recNo, it->before);
            } catch (...) {
                undone = false;
            }
            if (undone) throw Exception(message + "\nЗаказ оставлен без изменений.");
            try {
                CancelIfEditing(order);
            } catch (...) {
            }
            throw Exception(
                message + "\nВ заказ записано строк: " + std::to_string(written.size()) + " из " +
                std::to_string(total) + " (строки списка: " + LinesOfRows(preview, written) + ").");
        }
        try {
            order.GotoBookmark(home);
        } catch (const Exception&) {
            // The row is gone (another program packed the table): the
            // first row then.
            order.First();
        }
    }
    dm.Recount(true, true);
    return result;
}
