/*
 * Keeps a DBF price table in memory as one string of fixed-length records, read from a file or
 * generated, and serves it to the index engine as a record source. Load and Generate both lay
 * fields out from offset 1, behind each record's flag byte, so Record, Field and SetNumber address
 * bytes alike. TBenchKeyCompiler turns key and FOR strings into TBenchKey objects that read cells
 * straight from those records.
 */
#include "CdxBenchTable.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "engine/text/AnsiText.h"
#include "engine/text/OemTranslation.h"

namespace {

// Trims spaces and parses; a blank or unparsable cell gives 0, since from_chars leaves v unchanged
// when it finds no number.
double Number(std::string_view cell) {
    while (!cell.empty() && cell.front() == ' ') cell.remove_prefix(1);
    while (!cell.empty() && cell.back() == ' ') cell.remove_suffix(1);
    double v = 0;
    std::from_chars(cell.data(), cell.data() + cell.size(), v);
    return v;
}

// Numeric fields give an 8-byte number key, other fields the cell text, optionally uppercased; the
// FOR keeps a record only when another field's number is strictly above forValue_.
class TBenchKey : public TIndexKeyExpression {
public:
    TBenchKey(const TBenchTable::TField& key, bool upper, const TBenchTable::TField* forField,
              double forValue)
        : key_(key), upper_(upper), forField_(forField), forValue_(forValue) {}

    char KeyType() const override { return key_.type == 'N' ? 'N' : 'C'; }
    int KeyLength() const override { return key_.type == 'N' ? 8 : key_.width; }
    bool HasFor() const override { return forField_ != nullptr; }
    bool ForResult(std::string_view record, int) override {
        return !forField_ || Number(record.substr(forField_->offset, forField_->width)) > forValue_;
    }
    void Key(std::string_view record, int, TKeyVariant& key) override {
        const std::string_view cell = record.substr(key_.offset, key_.width);
        if (key_.type == 'N') {
            key.kind = TKeyVariant::Kind::Number;
            key.number = Number(cell);
            return;
        }
        key.kind = TKeyVariant::Kind::Text;
        key.text.assign(cell);
        if (upper_) {
            for (char& c : key.text) {
                // Each code page 866 byte goes to ANSI, is uppercased there and comes back, so
                // Cyrillic letters are uppercased as well as Latin ones.
                c = static_cast<char>(
                    AnsiToOemChar(AnsiUpperChar(OemToAnsiChar(static_cast<unsigned char>(c)))));
            }
        }
    }

private:
    TBenchTable::TField key_;
    bool upper_;
    // Points into the table's field list, so the table must outlive the key; null means there is
    // no FOR.
    const TBenchTable::TField* forField_;
    double forValue_;
};

// Offsets are filled in by Generate; the widths add up to 263, and the flag byte makes the
// 264-byte record.
const std::vector<TBenchTable::TField> kPriceFields = {
    {"ID", 'C', 11, 0},      {"ARTICLE", 'C', 25, 0}, {"NAME", 'C', 100, 0},
    {"ORDER", 'N', 6, 0},    {"PRICE", 'N', 15, 0},   {"BOX", 'N', 6, 0},
    {"BOX_MULT", 'L', 1, 0}, {"TYPE", 'N', 4, 0},     {"COUNTRY", 'C', 50, 0},
    {"REST", 'N', 4, 0},     {"PRICE_FL", 'N', 2, 0}, {"IMAGE", 'C', 30, 0},
    {"NEW", 'L', 1, 0},      {"DATEIN", 'D', 8, 0},
};

}  // namespace

std::unique_ptr<TBenchTable> TBenchTable::Load(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (data.size() < 32) throw std::runtime_error("cannot read " + path.string());
    const auto u8 = [&](size_t i) { return static_cast<unsigned char>(data[i]); };
    const size_t headerLength = u8(8) | (u8(9) << 8);
    auto table = std::make_unique<TBenchTable>();
    // 32-byte field descriptors start at byte 32 and end at a 0x0D byte or the header's end; the
    // name is at 0, the type at 11 and the width at 16.
    for (size_t at = 32; at + 32 <= headerLength && data[at] != 0x0D; at += 32) {
        TField field{std::string(data.c_str() + at), data[at + 11], u8(at + 16),
                     static_cast<int>(table->recordLength_)};
        // For character fields byte 17 is a high width byte, so 0x2C and 0x01 give a width of 300.
        if (field.type == 'C') field.width += u8(at + 17) * 256;
        table->recordLength_ += static_cast<size_t>(field.width);
        table->fields_.push_back(field);
    }
    // Bytes past the last whole record are dropped by the integer division.
    const size_t count = (data.size() - headerLength) / table->recordLength_;
    table->records_ = data.substr(headerLength, count * table->recordLength_);
    return table;
}

std::unique_ptr<TBenchTable> TBenchTable::Generate(int rows, uint32_t seed) {
    auto table = std::make_unique<TBenchTable>();
    // Laid out in list order behind the flag byte, so ID starts at 1, ARTICLE at 12 and NAME at
    // 37.
    for (TField field : kPriceFields) {
        field.offset = static_cast<int>(table->recordLength_);
        table->recordLength_ += static_cast<size_t>(field.width);
        table->fields_.push_back(field);
    }
    static const char* const kWords[] = {
        "Молоко", "Кефир",   "Сыр",    "Хлеб",   "Чай",     "Кофе",   "Мёд",      "Яблоки",
        "Abc",    "Cleaner", "Coffee", "Jacobs", "Monarch", "Tea",    "Шоколад",  "Печенье",
        "Сок",    "Вода",    "Масло",  "Крупа",  "Рис",     "Гречка", "Макароны", "Соль"};
    static const char* const kCountries[] = {"Россия", "Беларусь", "Germany",
                                             "China",  "Италия",   ""};
    static const char* const kUnits[] = {"г", "кг", "л", "мл", "шт", "уп."};
    std::mt19937 random(seed);
    const auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
    // Text is UTF-8 here; the table stores code page 866 bytes.
    const auto oem = [](const std::string& utf8) {
        std::string out;
        for (size_t i = 0; i < utf8.size(); ++i) {
            const auto c = static_cast<unsigned char>(utf8[i]);
            if (c < 0x80) {
                out += static_cast<char>(c);
                continue;
            }
            // Any byte from 0x80 up is read as the lead of a two-byte sequence: D0 9C gives
            // U+041C, which maps to ANSI 0xCC; unmapped code points become '?'.
            const unsigned cp = ((c & 0x1F) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F);
            unsigned char ansi = '?';
            if (cp >= 0x410 && cp <= 0x44F) ansi = static_cast<unsigned char>(cp - 0x410 + 0xC0);
            if (cp == 0x401) ansi = 0xA8;
            if (cp == 0x451) ansi = 0xB8;
            out += static_cast<char>(AnsiToOemChar(ansi));
        }
        return out;
    };
    table->records_.reserve(static_cast<size_t>(rows) * table->recordLength_);
    std::string record;
    for (int r = 1; r <= rows; ++r) {
        // Records start as spaces, so the flag byte marks a live record and fields that put never
        // touches stay blank.
        record.assign(table->recordLength_, ' ');
        // Cuts text to the field width; numbers are right-aligned, so "1234.56" in PRICE's 15
        // bytes starts 8 bytes into the field.
        const auto put = [&](const char* name, const std::string& text, bool right) {
            const TField& f = table->Field(name);
            const std::string cut = text.substr(0, static_cast<size_t>(f.width));
            const size_t at = static_cast<size_t>(f.offset) +
                              (right ? static_cast<size_t>(f.width) - cut.size() : 0);
            record.replace(at, cut.size(), cut);
        };
        char id[16];
        // IDs are random in 1..rows, as eleven zero-padded digits, so two records can share an ID.
        std::snprintf(id, sizeof id, "%011d", static_cast<int>(pick(rows)) + 1);
        put("ID", id, false);
        std::string name =
            std::string(kWords[pick(std::size(kWords))]) + " " + kWords[pick(std::size(kWords))];
        if (pick(2)) name += std::string(" ") + kWords[pick(std::size(kWords))];
        name += " " + std::to_string(1 + pick(999)) + kUnits[pick(std::size(kUnits))];
        put("NAME", oem(name), false);
        // About a third of the rows get an ORDER of 1..999; the rest hold 0, which the ORDER>0 FOR
        // leaves out.
        put("ORDER", pick(3) == 0 ? std::to_string(1 + pick(999)) : "0", true);
        put("PRICE", std::to_string(pick(100000)) + "." + std::to_string(10 + pick(90)), true);
        put("COUNTRY", oem(kCountries[pick(std::size(kCountries))]), false);
        table->records_ += record;
    }
    return table;
}

void TBenchTable::ScanRecords(const std::function<void(int, std::string_view)>& visit) {
    const int count = RecordCount();
    for (int r = 1; r <= count; ++r) visit(r, Record(r));
}

void TBenchTable::ReadRecord(int recNo, std::string& record) {
    record.assign(Record(recNo));
}

const TBenchTable::TField& TBenchTable::Field(const std::string& name) const {
    for (const auto& field : fields_) {
        if (field.name == name) return field;
    }
    throw std::runtime_error("no field " + name);
}

void TBenchTable::SetNumber(int recNo, const std::string& name, int value,
                            TRecordObserver* observer) {
    const TField& field = Field(name);
    // Copied first because Record is a view into records_, which the replace below overwrites.
    const std::string old(Record(recNo));
    std::string text = std::to_string(value);
    // Right-aligns the digits: 42 in ORDER's 6 bytes becomes four spaces then 42.
    text.insert(0, static_cast<size_t>(field.width) - text.size(), ' ');
    const size_t at = static_cast<size_t>(recNo - 1) * recordLength_ + field.offset;
    records_.replace(at, text.size(), text);
    if (observer) observer->RecordUpdated(recNo, old, Record(recNo));
}

std::unique_ptr<TIndexKeyExpression> TBenchKeyCompiler::Compile(const std::string& keyExpression,
                                                                const std::string& forExpression) {
    std::string key = keyExpression;
    // UPPER(NAME) becomes NAME; any other key is taken as a plain field name.
    const bool upper = key.rfind("UPPER(", 0) == 0;
    if (upper) key = key.substr(6, key.size() - 7);
    const TBenchTable::TField* forField = nullptr;
    double forValue = 0;
    if (!forExpression.empty()) {
        // Read as field>number: ORDER>0 gives the field ORDER and the value 0.
        const size_t gt = forExpression.find('>');
        forField = &table_.Field(forExpression.substr(0, gt));
        forValue = Number(std::string_view(forExpression).substr(gt + 1));
    }
    return std::make_unique<TBenchKey>(table_.Field(key), upper, forField, forValue);
}

std::vector<std::pair<int, int>> LoadPairs(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::vector<std::pair<int, int>> pairs;
    // Stops at the first token that is not an integer; an unpaired last number is dropped.
    for (int a, b; in >> a >> b;) pairs.emplace_back(a, b);
    return pairs;
}
