#pragma once
// Read-only views the order dialogs keep apart from the data module's own
// cursors: the client table (by ID or by name) and one unsent order with
// the prices its client's formula gives. The order view shows the ordered
// lines only (tag ORDER), with the calculated PRICE_FOR and SUM = ORDER x
// PRICE_FOR; FORCOUNT and FORCOUNT_K are the order's client's, DELAY is the
// current client's.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/data/DataSource.h"
#include "engine/data/DbfDataSet.h"

class TDM;
class TExpHandler;

// Opens a read-only cursor of its own on the client table, with the tag
// given ("ID", "NAME").
void OpenClientView(TDM& dm, TDbfDataSet& view, const std::string& tag);

// The client an order belongs to, looked up by the ID in its settings.
struct TOrderClient {
    int32_t id = 0;  // 0 when not found
    std::string name;
    std::string priceExpr;
    int32_t forcount = 0;
};

class TOrderView {
public:
    explicit TOrderView(TDM& dm);
    ~TOrderView();
    TOrderView(const TOrderView&) = delete;
    TOrderView& operator=(const TOrderView&) = delete;

    // The order's client through the client view (nothing found: id 0).
    TOrderClient ClientOf(const std::string& number);
    // Opens the order's ordered lines with its client's prices. An order
    // that does not open leaves the view closed and raises.
    void Open(const std::string& number);
    void Close();

    // The sum of ORDER x PRICE_FOR over the lines (money with four
    // decimals) and the number of lines; the cursor goes back to the first.
    struct TTotals {
        double sum = 0;
        int positions = 0;
    };
    TTotals Totals();

    TDbfDataSet dataSet;
    TDataSource source{&dataSet};
    const TOrderClient& Client() const { return client_; }

private:
    void CalcFields();

    TDM& dm_;
    TDbfDataSet clients_;
    TOrderClient client_;
    std::unique_ptr<TExpHandler> expression_;
};
