#pragma once
// Rows of the open demo order picked by their box rule, and the quantities
// of the order read through the data module, for the quick-order window's
// tests.

#include <map>
#include <stdexcept>
#include <utility>
#include <string>

#include <QTest>

#include "store/DModule.h"
#include "ui/quickorder/QuickOrderForm.h"
#include "ui/quickorder/QuickOrderPreviewModel.h"

namespace quick_test {

inline std::string Trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

struct TRow {
    int recNo = 0;
    std::string id;
    std::string name;
    int box = 0;
    double priceFor = 0;
};

inline TRow RowAt(TDM& dm, int recNo) {
    TDbfDataSet& order = dm.hdsOrder;
    const TBookmark mark = order.GetBookmark();
    order.GotoBookmark(std::to_string(recNo));
    TRow row{recNo, Trimmed(order.FieldByName("ID").AsString()),
             Trimmed(order.FieldByName("NAME").AsString()), order.FieldByName("BOX").AsInteger(),
             order.FieldByName("PRICE_FOR").AsFloat()};
    order.GotoBookmark(mark);
    return row;
}

// A row sold by whole boxes of more than one piece (boxes true) or by the
// piece (boxes false): the first such row in the grid's order after skip
// others of its kind.
inline TRow FindRow(TDM& dm, bool boxes, int skip = 0) {
    TDbfDataSet& order = dm.hdsOrder;
    const TBookmark mark = order.GetBookmark();
    for (order.First(); !order.Eof(); order.Next()) {
        const bool boxRule =
            order.FieldByName("BOX_MULT").AsBoolean() && order.FieldByName("BOX").AsInteger() > 1;
        if (boxRule == boxes && skip-- == 0) {
            const int recNo = std::stoi(order.GetBookmark());
            order.GotoBookmark(mark);
            return RowAt(dm, recNo);
        }
    }
    order.GotoBookmark(mark);
    throw std::runtime_error("no such row in the demo order");
}

// Every row's quantity by code.
inline std::map<std::string, int> Quantities(TDM& dm) {
    std::map<std::string, int> quantities;
    TDbfDataSet& order = dm.hdsOrder;
    const TBookmark mark = order.GetBookmark();
    for (order.First(); !order.Eof(); order.Next())
        if (const int quantity = order.FieldByName("ORDER").AsInteger())
            quantities[Trimmed(order.FieldByName("ID").AsString())] = quantity;
    order.GotoBookmark(mark);
    return quantities;
}

inline QString Cell(const TQuickOrderForm& form, int row, int column) {
    const TQuickOrderPreviewModel& model = *form.Model();
    return model.data(model.index(row, column)).toString();
}

// Waits for the preview to show that many lines (the refresh is delayed).
inline bool WaitForLines(const TQuickOrderForm& form, int lines) {
    return QTest::qWaitFor([&] { return form.Model()->rowCount() == lines; }, 3000);
}

// Sets a test's seam (a runner or a chooser) for the scope and puts the
// previous one back.
template <class TSeam>
class TSeamScope {
public:
    using TSetter = TSeam (*)(TSeam);
    TSeamScope(TSetter set, TSeam seam) : set_(set), previous_(set(std::move(seam))) {}
    ~TSeamScope() { set_(std::move(previous_)); }
    TSeamScope(const TSeamScope&) = delete;
    TSeamScope& operator=(const TSeamScope&) = delete;

private:
    TSetter set_;
    TSeam previous_;
};

}  // namespace quick_test
