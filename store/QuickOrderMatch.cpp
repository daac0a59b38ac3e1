// Matching a quick-order list against the open order: one pass over the
// table for the codes, taking the name, price, quantity and box of each row
// that may take a line.
#include "store/QuickOrderMatch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/Exceptions.h"
#include "engine/data/TableHandler.h"
#include "engine/table/DbfRecordFile.h"
#include "engine/table/DbfRecordView.h"
#include "engine/text/AnsiText.h"
#include "engine/text/CodePages.h"
#include "engine/text/DbfText.h"
#include "engine/text/OemTranslation.h"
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

// A code as it is compared: Windows-1251 bytes, trimmed, upper case; into
// a buffer that the pass over the table reuses.
void StoredKey(std::string_view stored, bool translate, std::string& bytes) {
    bytes.assign(TrimBlanks(stored));
    if (translate) OemToAnsiBuffer(bytes.data(), bytes.size());
    AnsiUpperInPlace(bytes.data(), bytes.size());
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

// Codes to the first row carrying each: open addressing over one array of
// slots, the codes' bytes kept in one string, so that a lookup costs one or
// two memory reads and an insert no allocation of its own.
class TCodeTable {
public:
    void Reserve(size_t count) {
        size_t capacity = 16;
        while (capacity < count * 2) capacity *= 2;
        slots_.assign(capacity, TSlot{});
        mask_ = capacity - 1;
    }
    bool Empty() const { return size_ == 0; }
    // Adds the code (row 0) unless it is there.
    void Insert(std::string_view key) {
        if ((size_ + 1) * 2 > slots_.size()) Grow();
        const uint64_t hash = Hash(key);
        TSlot* slot = &slots_[Probe(key, hash)];
        if (slot->used) return;
        *slot = TSlot{hash, static_cast<uint32_t>(bytes_.size()), static_cast<uint32_t>(key.size()),
                      true, 0};
        bytes_.append(key);
        ++size_;
    }
    // The code's row slot; nullptr when the code is not there.
    int* Find(std::string_view key) {
        if (slots_.empty()) return nullptr;
        TSlot& slot = slots_[Probe(key, Hash(key))];
        return slot.used ? &slot.row : nullptr;
    }
    // The code's row; 0 when the code is not there or has no row.
    int Row(std::string_view key) const {
        if (slots_.empty()) return 0;
        const TSlot& slot = slots_[Probe(key, Hash(key))];
        return slot.used ? slot.row : 0;
    }

private:
    struct TSlot {
        uint64_t hash = 0;
        uint32_t offset = 0;
        uint32_t length = 0;
        bool used = false;
        int row = 0;
    };
    static uint64_t Hash(std::string_view key) {
        uint64_t hash = 14695981039346656037ull;  // FNV-1a
        for (char c : key) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        return hash ^ (hash >> 29);
    }
    // The slot holding the code, or the free slot where it would go (the
    // table is never more than half full).
    size_t Probe(std::string_view key, uint64_t hash) const {
        for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
            const TSlot& slot = slots_[i];
            if (!slot.used) return i;
            if (slot.hash == hash && slot.length == key.size() &&
                std::string_view(bytes_).substr(slot.offset, slot.length) == key)
                return i;
        }
    }
    void Grow() {
        std::vector<TSlot> old = std::move(slots_);
        Reserve(std::max<size_t>(old.size(), 8));
        for (const TSlot& slot : old) {
            if (!slot.used) continue;
            for (size_t i = slot.hash & mask_;; i = (i + 1) & mask_)
                if (!slots_[i].used) {
                    slots_[i] = slot;
                    break;
                }
        }
    }

    std::vector<TSlot> slots_;
    std::string bytes_;
    size_t mask_ = 0;
    size_t size_ = 0;
};

// The list's codes and the first row carrying each, found in one pass over
// the table; digits-only codes are also looked up without their leading
// zeros, which counts only where the table's codes are numbers.
struct TCodeMatcher {
    TCodeTable exact;          // code -> first row (0: none yet)
    TCodeTable bare;           // digits without leading zeros -> first row
    bool numbers = true;       // every code of the table is digits
    bool leadingZero = false;  // some code starts with "0" (and is longer than 1)
    size_t width = 0;          // the width of the codes when they all have one
    bool sameWidth = true;

    void Reserve(size_t count) {
        exact.Reserve(count);
        bare.Reserve(count);
    }

    void Want(std::string_view key) {
        if (key.empty()) return;
        exact.Insert(key);
        if (AllDigits(key)) bare.Insert(WithoutLeadingZeros(key));
    }

    // Notes the row's code; true when the row became the first of a code
    // the list asks for (its values are then needed).
    bool Row(std::string_view key, int recNo) {
        if (key.empty()) return false;
        bool taken = false;
        if (int* row = exact.Find(key); row && !*row) {
            *row = recNo;
            taken = true;
        }
        if (!numbers) return taken;
        if (!AllDigits(key)) {
            numbers = false;
            return taken;
        }
        if (key.size() > 1 && key.front() == '0') leadingZero = true;
        if (width == 0 && sameWidth)
            width = key.size();
        else if (width != key.size())
            sameWidth = false;
        if (!bare.Empty()) {
            if (int* row = bare.Find(WithoutLeadingZeros(key)); row && !*row) {
                *row = recNo;
                taken = true;
            }
        }
        return taken;
    }

    int Find(std::string_view key, bool padding) const {
        if (key.empty()) return 0;
        if (const int row = exact.Row(key)) return row;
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
        return bare.Row(digits);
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
        if (keyKind == TQuickOrderKey::Article)
            throw Exception("В прайс-листе нет колонки ARTICLE");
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
    // table's own order. Which rows take lines is settled after the pass
    // (the zero-padding rule needs every code), so every first row of a
    // code asked for, with or without its zeros, keeps its values.
    std::vector<std::string> keys;
    keys.reserve(entries.size());
    TCodeMatcher matcher;
    matcher.Reserve(entries.size());
    for (const TQuickOrderEntry& entry : entries) {
        keys.push_back(TypedKey(entry.code));
        matcher.Want(keys.back());
    }
    // The values of every row that may take lines, read in the same pass.
    struct TRowData {
        std::string name;
        double price = 0;
        int64_t quantity = 0;
        int64_t box = 0;
        bool boxMultiple = false;
    };
    const int count = file.RecordCount();
    std::vector<int> dataOf(static_cast<size_t>(count) + 1, -1);
    std::vector<TRowData> rowData;
    std::string key;
    file.ForEachRecord([&](int recNo, std::string_view record) {
        if (record.empty() || record[0] == '*' || recNo > count) return true;
        TDbfRecordView row(file, const_cast<char*>(record.data()));
        StoredKey(row.GetRaw(keyIndex), translate, key);
        if (!matcher.Row(key, recNo)) return true;
        row.SetRecNo(recNo);
        TRowData data;
        data.name = StoredToUtf8(TrimBlanks(row.GetRaw(nameIndex)), translate);
        data.price = dm.ClientPriceOf(row);
        data.quantity = static_cast<int64_t>(std::llround(row.GetNumber(orderIndex)));
        data.box = static_cast<int64_t>(std::llround(row.GetNumber(boxIndex)));
        data.boxMultiple = row.GetLogical(boxMultIndex);
        dataOf[static_cast<size_t>(recNo)] = static_cast<int>(rowData.size());
        rowData.push_back(std::move(data));
        return true;
    });
    const bool padding = keyKind == TQuickOrderKey::Id;

    // Each line: its quantity, its row. Every row a line names is read for
    // its name and price; the rows with good quantities are the ones to
    // write, in order of their first line. The lines of a row are chained
    // in line order: good ones (with a quantity) and others (refused for
    // their quantity).
    struct TTouched {
        TQuickOrderRow row;
        int firstGood = -1, lastGood = -1;
        int firstOther = -1, lastOther = -1;
    };
    std::vector<TTouched> touched;
    touched.reserve(std::min(entries.size(), static_cast<size_t>(count)));
    std::vector<int> touchedOf(static_cast<size_t>(count) + 1, -1);  // recNo -> touched
    std::vector<int> nextLine(entries.size(), -1);
    const auto chain = [&](int& first, int& last, int line) {
        if (last < 0)
            first = line;
        else
            nextLine[static_cast<size_t>(last)] = line;
        last = line;
    };
    for (size_t e = 0; e < entries.size(); ++e) {
        const TQuickOrderEntry& entry = entries[e];
        TQuickOrderLine& line = preview.lines.emplace_back();
        line.line = entry.line;
        line.code = ShowableText(entry.code);
        line.quantityText = ShowableText(entry.quantity);
        const TQuickQuantity quantity = ReadQuickQuantity(entry.quantity);
        line.quantity = quantity.value;
        line.recNo = matcher.Find(keys[e], padding);
        if (!line.recNo) {
            line.reason = kReasonCodeNotFound;
            continue;
        }
        int& at = touchedOf[static_cast<size_t>(line.recNo)];
        if (at < 0) {
            at = static_cast<int>(touched.size());
            touched.push_back({{line.recNo, 0, 0, 0}});
        }
        TTouched& row = touched[static_cast<size_t>(at)];
        const int index = static_cast<int>(e);
        if (!quantity.reason.empty()) {
            line.reason = quantity.reason;
            chain(row.firstOther, row.lastOther, index);
        } else {
            row.row.listQuantity =
                std::min(row.row.listQuantity + line.quantity, kQuickOrderMaxQuantity + 1);
            chain(row.firstGood, row.lastGood, index);
            line.found = true;
        }
    }

    // The rows named: name, price, quantity and the rules of the row.
    for (TTouched& touchedRow : touched) {
        TQuickOrderRow& row = touchedRow.row;
        const TRowData& data = rowData[static_cast<size_t>(dataOf[static_cast<size_t>(row.recNo)])];
        for (int i = touchedRow.firstOther; i >= 0; i = nextLine[static_cast<size_t>(i)]) {
            preview.lines[static_cast<size_t>(i)].name = data.name;
            preview.lines[static_cast<size_t>(i)].price = data.price;
        }
        if (touchedRow.firstGood < 0) continue;
        row.before = data.quantity;
        row.after =
            mode == TQuickOrderMode::Replace ? row.listQuantity : row.before + row.listQuantity;
        std::string reason;
        if (row.after > kQuickOrderMaxQuantity)
            reason = kReasonTooLarge;
        else if (row.after > 0 && data.box > 0 && data.boxMultiple && row.after % data.box != 0)
            reason = ReasonNotBoxMultiple(data.box);
        for (int i = touchedRow.firstGood; i >= 0; i = nextLine[static_cast<size_t>(i)]) {
            TQuickOrderLine& line = preview.lines[static_cast<size_t>(i)];
            line.name = data.name;
            line.price = data.price;
            line.rowQuantity = std::min(row.after, kQuickOrderMaxQuantity + 1);
            if (!reason.empty()) {
                line.found = false;
                line.reason = reason;
            }
        }
        // A row refused by its rules is not written.
        if (!reason.empty()) touchedRow.firstGood = -1;
    }
    std::vector<TQuickOrderRow> kept;
    kept.reserve(touched.size());
    for (const TTouched& row : touched)
        if (row.firstGood >= 0) kept.push_back(row.row);
    preview.rows = std::move(kept);
    return preview;
}
