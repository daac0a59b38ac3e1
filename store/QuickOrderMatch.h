#pragma once
// The preview of a quick-order list: each line matched against the open
// order's rows by goods code (ID) or by article (ARTICLE, when the price list
// has that column), with the row's name, its price for the current client and
// the quantity the row will hold. Nothing is written here (QuickOrder.h).
//
// Matching ignores blanks around a code and letter case. IDs are fixed-width
// text, so digits alone match a code with other leading zeros only where the
// supplier's codes are numbers:
// - zero-padded numbers (every ID is digits of one width): "12" and "012"
//   match "00000000012";
// - numbers without leading zeros: "0012" matches "12";
// - any other codes (letters, mixed widths with leading zeros): only the
//   same text matches.
// Articles always match as the same text. When several rows share a code,
// the first row of the table takes the line.
//
// Lines of one row add up; the row's quantity (added to or replacing what it
// holds) must not exceed 999999 and must be a whole number of boxes when the
// row asks for that (BOX_MULT with BOX above 0), as typing into the grid
// requires; otherwise every line of that row is refused with the reason.

#include <cstdint>
#include <string>
#include <vector>

#include "store/QuickOrderList.h"

class TDM;

enum class TQuickOrderKey { Id, Article };
enum class TQuickOrderMode {
    Add,      // the list's quantity is added to the row's
    Replace,  // the list's quantity replaces the row's
};

// One line of the list as the preview shows it.
struct TQuickOrderLine {
    int line = 0;              // line number in the source
    std::string code;          // as read (showable text)
    std::string quantityText;  // as read (showable text)
    int64_t quantity = 0;      // this line's quantity (when it read as one)
    bool found = false;        // the line goes into the order
    std::string reason;        // why it does not; empty when found
    int recNo = 0;             // the order row; 0 when no row matched
    std::string name;          // the row's NAME
    double price = 0;          // the row's price for the current client
    int64_t rowQuantity = 0;   // what the row holds after the write
};

// One order row to write: every found line of it added up.
struct TQuickOrderRow {
    int recNo = 0;
    int64_t listQuantity = 0;  // the sum of the row's lines
    int64_t before = 0;        // the row's quantity at preview time
    int64_t after = 0;         // the quantity it will hold
};

struct TQuickOrderPreview {
    std::string order;  // the order number the preview was made for
    TQuickOrderKey key = TQuickOrderKey::Id;
    TQuickOrderMode mode = TQuickOrderMode::Add;
    std::vector<TQuickOrderLine> lines;  // in source order
    std::vector<TQuickOrderRow> rows;    // in order of their first line

    int FoundLines() const;
    int RefusedLines() const;
    // The refused lines as "code<TAB>quantity" lines, to be copied back.
    std::string RefusedText() const;
};

// True when the open order has an ARTICLE column (the article switch is
// offered then).
bool QuickOrderHasArticle(TDM& dm);

// Matches the entries against the open order. Raises "Заказ не открыт" when
// no order is open, and "В прайс-листе нет колонки ARTICLE" for the article
// key without that column. Reads the table once; the cursor does not move.
TQuickOrderPreview MatchQuickOrder(TDM& dm, const std::vector<TQuickOrderEntry>& entries,
                                   TQuickOrderKey key, TQuickOrderMode mode);
