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

// The codes of the table and what kind of numbers they are.
struct TCodeIndex {
    std::unordered_map<std::string, int> rows;  // key -> first record
    bool numbers = true;       // every code is digits
    bool leadingZero = false;  // some code starts with "0" (and is longer than 1)
    size_t width = 0;          // the width of every code; 0 when they differ
    bool sameWidth = true;

    void Add(std::string key, int recNo) {
        if (key.empty()) return;
        if (numbers) {
            if (!AllDigits(key)) {
                numbers = false;
            } else {
                if (key.size() > 1 && key.front() == '0') leadingZero = true;
                if (width == 0 && sameWidth) width = key.size();
                else if (width != key.size()) sameWidth = false;
            }
        }
        rows.emplace(std::move(key), recNo);
    }

    int Find(const std::string& key, bool padding) const {
        if (key.empty()) return 0;
        if (auto it = rows.find(key); it != rows.end()) return it->second;
        if (!padding || !numbers || !AllDigits(key)) return 0;
        const std::string_view bare = WithoutLeadingZeros(key);
        std::string other;
        if (sameWidth && width > 0) {
            // Zero-padded numbers of one width.
            if (bare.size() > width) return 0;
            other = std::string(width - bare.size(), '0') + std::string(bare);
        } else if (!leadingZero) {
            other = std::string(bare);
        } else {
            return 0;
        }
        if (auto it = rows.find(other); it != rows.end()) return it->second;
        return 0;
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
                                   TQuickOrderKey key, TQuickOrderMode mode) {
    TDbfDataSet& order = dm.hdsOrder;
    if (!order.Active() || dm.CurrentOrder().empty()) throw Exception("Заказ не открыт");
    TTableHandler& handler = *order.Handler();
    TDbfRecordFile& file = handler.File();
    const bool translate = order.TranslateASCII();
    const char* keyName = key == TQuickOrderKey::Article ? "ARTICLE" : "ID";
    const int keyIndex = file.FindField(keyName);
    if (keyIndex < 0) {
        if (key == TQuickOrderKey::Article) throw Exception("В прайс-листе нет колонки ARTICLE");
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
    preview.key = key;
    preview.mode = mode;
    preview.lines.reserve(entries.size());

    // The codes of the table, read in large chunks in the table's own order.
    TCodeIndex index;
    index.rows.reserve(static_cast<size_t>(file.RecordCount()));
    std::vector<char> buffer(static_cast<size_t>(file.RecordLength()));
    file.ForEachRecord([&](int recNo, std::string_view record) {
        if (record.empty() || record[0] == '*') return true;
        TDbfRecordView row(file, const_cast<char*>(record.data()));
        index.Add(StoredKey(row.GetRaw(keyIndex), translate), recNo);
        return true;
    });
    const bool padding = key == TQuickOrderKey::Id;

    // Each line: its quantity, its row; the rows in order of first appearance.
    std::unordered_map<int, size_t> rowOf;  // recNo -> index in preview.rows
    std::vector<std::vector<size_t>> linesOfRow;
    for (const TQuickOrderEntry& entry : entries) {
        TQuickOrderLine line;
        line.line = entry.line;
        line.code = ShowableText(entry.code);
        line.quantityText = ShowableText(entry.quantity);
        const TQuickQuantity quantity = ReadQuickQuantity(entry.quantity);
        line.quantity = quantity.value;
        line.recNo = index.Find(TypedKey(entry.code), padding);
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

    // The rows found: name, price, quantity and the rules of the row.
    std::vector<TQuickOrderRow> kept;
    kept.reserve(preview.rows.size());
    for (size_t r = 0; r < preview.rows.size(); ++r) {
        TQuickOrderRow row = preview.rows[r];
        file.ReadRecordInto(row.recNo, buffer.data());
        TDbfRecordView view(file, buffer.data());
        view.SetRecNo(row.recNo);
        const std::string name =
            StoredToUtf8(TrimBlanks(view.GetRaw(nameIndex)), translate);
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
        if (reason.empty()) kept.push_back(row);
    }
    preview.rows = std::move(kept);
    return preview;
}
