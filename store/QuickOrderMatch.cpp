// Matching a quick-order list against the open order: one pass over the
// table for the codes, then the found rows read one by one for their name,
// price, quantity and box.
#include "store/QuickOrderMatch.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/Exceptions.h"
#include "engine/data/TableHandler.h"
#include "engine/table/DbfRecordFile.h"
#include "engine/table/DbfRecordView.h"
#include "engine/text/CodePages.h"
#include "engine/text/DbfText.h"
#include "engine/text/OemTranslation.h"
#include "engine/text/AnsiText.h"
#include "store/DModule.h"

namespace {

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
    return text;
}

bool AllDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A code as it is compared: Windows-1251 bytes, trimmed, upper case.
std::string StoredKey(std::string_view stored, bool translate) {
    std::string bytes(TrimBlanks(stored));
    if (translate) OemToAnsiBuffer(bytes.data(), bytes.size());
    AnsiUpperInPlace(bytes.data(), bytes.size());
    return bytes;
}

std::string TypedKey(std::string_view utf8) {
    std::string bytes = Utf8ToCp1251(utf8);
    bytes = std::string(TrimBlanks(bytes));
    AnsiUpperInPlace(bytes.data(), bytes.size());
    return bytes;
}

std::string_view WithoutLeadingZeros(std::string_view digits) {
    while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
    return digits;
}

// The list's codes and the first row carrying each, found in one pass over
// the table; digits-only codes are also looked up without their leading
// zeros, which counts only where the table's codes are numbers.
struct TCodeMatcher {
    std::unordered_map<std::string, int> exact;  // code -> first row (0: none yet)
    std::unordered_map<std::string, int> bare;   // digits without leading zeros -> first row
    bool numbers = true;       // every code of the table is digits
    bool leadingZero = false;  // some code starts with "0" (and is longer than 1)
    size_t width = 0;          // the width of the codes when they all have one
    bool sameWidth = true;

    void Want(const std::string& key) {
        if (key.empty()) return;
        exact.emplace(key, 0);
        if (AllDigits(key)) bare.emplace(std::string(WithoutLeadingZeros(key)), 0);
    }

    void Row(const std::string& key, int recNo) {
        if (key.empty()) return;
        if (auto it = exact.find(key); it != exact.end() && !it->second) it->second = recNo;
        if (!numbers) return;
        if (!AllDigits(key)) {
            numbers = false;
            return;
        }
        if (key.size() > 1 && key.front() == '0') leadingZero = true;
        if (width == 0 && sameWidth) width = key.size();
        else if (width != key.size()) sameWidth = false;
        if (!bare.empty()) {
            auto it = bare.find(std::string(WithoutLeadingZeros(key)));
            if (it != bare.end() && !it->second) it->second = recNo;
        }
    }

    int Find(const std::string& key, bool padding) const {
        if (key.empty()) return 0;
        if (auto it = exact.find(key); it != exact.end() && it->second) return it->second;
        if (!padding || !numbers || !AllDigits(key)) return 0;
        const std::string_view digits = WithoutLeadingZeros(key);
        if (sameWidth && width > 0) {
            // Numbers of one width, zero-padded: no wider than the codes.
            if (digits.size() > width) return 0;
        } else if (leadingZero) {
            // Numbers of several widths, some with leading zeros: the zeros
            // are part of the code.
            return 0;
        }
        auto it = bare.find(std::string(digits));
        return it == bare.end() ? 0 : it->second;
    }
};

}  // namespace

int TQuickOrderPreview::FoundLines() const {
    return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                          [](const TQuickOrderLine& l) { return l.found; }));
}

int TQuickOrderPreview::RefusedLines() const {
    return static_cast<int>(lines.size()) - FoundLines();
}

std::string TQuickOrderPreview::RefusedText() const {
    std::string text;
    for (const TQuickOrderLine& l : lines) {
        if (l.found) continue;
        text += l.code;
        text += '\t';
        text += l.quantityText;
        text += '\n';
    }
    return text;
}

bool QuickOrderHasArticle(TDM& dm) {
    return dm.hdsOrder.Active() && dm.hdsOrder.FindField("ARTICLE") != nullptr;
}

TQuickOrderPreview MatchQuickOrder(TDM& dm, const std::vector<TQuickOrderEntry>& entries,
                                   TQuickOrderKey keyKind, TQuickOrderMode mode) {
    TDbfDataSet& order = dm.hdsOrder;
    if (!order.Active() || dm.CurrentOrder().empty()) throw Exception("Заказ не открыт");
    TTableHandler& handler = *order.Handler();
    TDbfRecordFile& file = handler.File();
    const bool translate = order.TranslateASCII();
    const char* keyName = keyKind == TQuickOrderKey::Article ? "ARTICLE" : "ID";
    const int keyIndex = file.FindField(keyName);
    if (keyIndex < 0) {
        if (keyKind == TQuickOrderKey::Article) throw Exception("В прайс-листе нет колонки ARTICLE");
        throw Exception("В прайс-листе нет колонки ID");
    }
    auto fieldOf = [&](const char* name) {
        const int index = file.FindField(name);
        if (index < 0) throw Exception(std::string("В прайс-листе нет колонки ") + name);
        return index;
    };
    const int nameIndex = fieldOf("NAME");
    const int orderIndex = fieldOf("ORDER");
    const int boxIndex = fieldOf("BOX");
    const int boxMultIndex = fieldOf("BOX_MULT");

    TQuickOrderPreview preview;
    preview.order = dm.CurrentOrder();
    preview.key = keyKind;
    preview.mode = mode;
    preview.lines.reserve(entries.size());

    // The list's codes, then the table's, read in large chunks in the
    // table's own order.
    std::vector<std::string> keys;
    keys.reserve(entries.size());
    TCodeMatcher matcher;
    matcher.exact.reserve(entries.size());
    matcher.bare.reserve(entries.size());
    for (const TQuickOrderEntry& entry : entries) {
        keys.push_back(TypedKey(entry.code));
        matcher.Want(keys.back());
    }
    std::string key;
    file.ForEachRecord([&](int recNo, std::string_view record) {
        if (record.empty() || record[0] == '*') return true;
        TDbfRecordView row(file, const_cast<char*>(record.data()));
        key = StoredKey(row.GetRaw(keyIndex), translate);
        matcher.Row(key, recNo);
        return true;
    });
    const bool padding = keyKind == TQuickOrderKey::Id;

    // Each line: its quantity, its row; the rows in order of first appearance.
    std::unordered_map<int, size_t> rowOf;  // recNo -> index in preview.rows
    rowOf.reserve(entries.size());
    std::vector<std::vector<size_t>> linesOfRow;
    for (size_t e = 0; e < entries.size(); ++e) {
        const TQuickOrderEntry& entry = entries[e];
        TQuickOrderLine line;
        line.line = entry.line;
        line.code = ShowableText(entry.code);
        line.quantityText = ShowableText(entry.quantity);
        const TQuickQuantity quantity = ReadQuickQuantity(entry.quantity);
        line.quantity = quantity.value;
        line.recNo = matcher.Find(keys[e], padding);
        if (!line.recNo) {
            line.reason = kReasonCodeNotFound;
        } else if (!quantity.reason.empty()) {
            line.reason = quantity.reason;
        } else {
            auto [it, added] = rowOf.emplace(line.recNo, preview.rows.size());
            if (added) {
                preview.rows.push_back({line.recNo, 0, 0, 0});
                linesOfRow.emplace_back();
            }
            TQuickOrderRow& row = preview.rows[it->second];
            row.listQuantity = std::min(row.listQuantity + line.quantity, kQuickOrderMaxQuantity + 1);
            linesOfRow[it->second].push_back(preview.lines.size());
            line.found = true;
        }
        preview.lines.push_back(std::move(line));
    }

    // The rows found: name, price, quantity and the rules of the row. Few
    // rows are read one by one; many in one more pass over the table.
    std::vector<TQuickOrderRow> kept;
    kept.reserve(preview.rows.size());
    auto visitRow = [&](size_t r, TDbfRecordView& view) {
        TQuickOrderRow row = preview.rows[r];
        view.SetRecNo(row.recNo);
        const std::string name = StoredToUtf8(TrimBlanks(view.GetRaw(nameIndex)), translate);
        const double price = dm.ClientPriceOf(view);
        row.before = static_cast<int64_t>(std::llround(view.GetNumber(orderIndex)));
        row.after = mode == TQuickOrderMode::Replace ? row.listQuantity
                                                     : row.before + row.listQuantity;
        const int64_t box = static_cast<int64_t>(std::llround(view.GetNumber(boxIndex)));
        std::string reason;
        if (row.after > kQuickOrderMaxQuantity)
            reason = kReasonTooLarge;
        else if (row.after > 0 && box > 0 && view.GetLogical(boxMultIndex) && row.after % box != 0)
            reason = ReasonNotBoxMultiple(box);
        for (size_t i : linesOfRow[r]) {
            TQuickOrderLine& line = preview.lines[i];
            line.name = name;
            line.price = price;
            line.rowQuantity = std::min(row.after, kQuickOrderMaxQuantity + 1);
            if (!reason.empty()) {
                line.found = false;
                line.reason = reason;
            }
        }
        if (reason.empty()) preview.rows[r] = row;
        else preview.rows[r].recNo = 0;
    };
    const int count = file.RecordCount();
    if (preview.rows.size() * 20 < static_cast<size_t>(count)) {
        std::vector<char> buffer(static_cast<size_t>(file.RecordLength()));
        for (size_t r = 0; r < preview.rows.size(); ++r) {
            file.ReadRecordInto(preview.rows[r].recNo, buffer.data());
            TDbfRecordView view(file, buffer.data());
            visitRow(r, view);
        }
    } else {
        std::vector<int> slot(static_cast<size_t>(count) + 1, -1);
        for (size_t r = 0; r < preview.rows.size(); ++r)
            if (preview.rows[r].recNo <= count) slot[static_cast<size_t>(preview.rows[r].recNo)] = static_cast<int>(r);
        file.ForEachRecord([&](int recNo, std::string_view record) {
            const int r = recNo <= count ? slot[static_cast<size_t>(recNo)] : -1;
            if (r < 0) return true;
            TDbfRecordView view(file, const_cast<char*>(record.data()));
            visitRow(static_cast<size_t>(r), view);
            return true;
        });
    }
    for (const TQuickOrderRow& row : preview.rows)
        if (row.recNo) kept.push_back(row);
    preview.rows = std::move(kept);
    return preview;
}
