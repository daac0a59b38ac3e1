#include "tests/engine/index/CdxTestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "engine/text/AnsiText.h"
#include "engine/text/DbfDate.h"
#include "engine/base/Exception.h"
#include "engine/text/OemTranslation.h"

namespace fs = std::filesystem;

namespace {

// Strips only spaces, so an all-blank numeric cell comes out empty and ParseNumber reads it as 0.
std::string Trim(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return std::string(text);
}

// Upper-cases byte by byte with toupper; the unsigned char cast keeps bytes above 127 from
// reaching it as negative values.
std::string Upper(std::string_view text) {
    std::string s(text);
    for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return s;
}

// Blank text gives 0. The from_chars result is not checked: text it cannot parse leaves v at 0,
// and only the leading numeric part is read.
double ParseNumber(std::string_view text) {
    const std::string t = Trim(text);
    if (t.empty()) return 0;
    double v = 0;
    std::from_chars(t.data(), t.data() + t.size(), v);
    return v;
}

}  // namespace

// ---------------------------------------------------------------------------
// Table

TTestTable::TTestTable(std::string name, std::vector<TTestField> fields)
    : name_(std::move(name)), fields_(std::move(fields)) {
    // recordLength_ starts at 1 for the deletion flag byte, so offsets count from 1. For example,
    // NAME C(10) followed by NUM N(8,2) gives NAME offset 1, NUM offset 11 and a record length of
    // 19.
    for (auto& field : fields_) {
        field.offset = recordLength_;
        recordLength_ += field.width;
    }
}

// Reads the whole file, then takes the header length from bytes 8 and 9 and the record length from
// bytes 10 and 11, both little-endian. Field descriptors are 32 bytes each, starting at offset 32
// and running until a 0x0D byte or the end of the header.
TTestTable TTestTable::Load(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (data.size() < 32) throw std::runtime_error("short table " + path.string());
    const auto u8 = [&](size_t i) { return static_cast<unsigned char>(data[i]); };
    const int headerLength = u8(8) | (u8(9) << 8);
    const int recordLength = u8(10) | (u8(11) << 8);
    std::vector<TTestField> fields;
    for (size_t at = 32; at + 32 <= static_cast<size_t>(headerLength) && data[at] != 0x0D;
         at += 32) {
        TTestField field;
        // The name runs up to the first zero byte in the descriptor.
        field.name = std::string(data.c_str() + at);
        field.type = data[at + 11];
        field.width = u8(at + 16);
        field.decimals = u8(at + 17);
        // For character fields the decimals byte holds the high byte of the width; for example, a
        // width byte of 44 with a decimals byte of 1 gives 300.
        if (field.type == 'C') {
            field.width += field.decimals * 256;
            field.decimals = 0;
        }
        fields.push_back(field);
    }
    std::string name = path.stem().string();
    for (char& c : name) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    TTestTable table(name, fields);
    // The length recomputed from the fields (1 plus every width) must match the length stored in
    // the header.
    if (table.recordLength_ != recordLength) throw std::runtime_error("record length mismatch");
    // Integer division drops any trailing bytes that fall short of a whole record.
    const size_t count = (data.size() - static_cast<size_t>(headerLength)) / recordLength;
    for (size_t i = 0; i < count; ++i) {
        table.records_.push_back(
            data.substr(static_cast<size_t>(headerLength) + i * recordLength, recordLength));
    }
    return table;
}

// Passes 1-based record numbers, in storage order.
void TTestTable::ScanRecords(const std::function<void(int, std::string_view)>& visit) {
    for (size_t i = 0; i < records_.size(); ++i) visit(static_cast<int>(i + 1), records_[i]);
}

void TTestTable::ReadRecord(int recNo, std::string& record) {
    record = Record(recNo);
}

// Upper-cases the wanted name, but compares it against names exactly as stored; an unknown name
// throws.
const TTestField& TTestTable::Field(std::string_view name) const {
    const std::string wanted = Upper(name);
    for (const auto& field : fields_) {
        if (field.name == wanted) return field;
    }
    throw std::runtime_error("no field " + wanted);
}

// Each numeric field gets a single '0' in its last position; for example, N(8,2) holds seven
// blanks followed by 0.
std::string TTestTable::Blank() const {
    std::string record(static_cast<size_t>(recordLength_), ' ');
    for (const auto& field : fields_) {
        if (field.type == 'N') record[static_cast<size_t>(field.offset + field.width - 1)] = '0';
    }
    return record;
}

// Cuts text to the field's width and fills a full-width cell: N text replaces the cell's tail, and
// every other type fills from the start. For example, "2.5" in N(8,2) becomes five blanks followed
// by 2.5. The record must already be full length, such as a record from Blank.
void TTestTable::Put(std::string& record, std::string_view name, std::string_view text) const {
    const TTestField& field = Field(name);
    const std::string value(text.substr(0, static_cast<size_t>(field.width)));
    std::string cell(static_cast<size_t>(field.width), ' ');
    if (field.type == 'N') {
        cell.replace(cell.size() - value.size(), value.size(), value);
    } else {
        cell.replace(0, value.size(), value);
    }
    record.replace(static_cast<size_t>(field.offset), cell.size(), cell);
}

std::string TTestTable::Get(const std::string& record, std::string_view name) const {
    const TTestField& field = Field(name);
    return record.substr(static_cast<size_t>(field.offset), static_cast<size_t>(field.width));
}

// The new record's number is the new size of the vector. The observer is called only after the
// record is stored, so it can already read the record from the table.
int TTestTable::Append(std::string record, TRecordObserver* observer) {
    records_.push_back(std::move(record));
    const int recNo = static_cast<int>(records_.size());
    if (observer) observer->RecordAppended(recNo, records_.back());
    return recNo;
}

// Moves the old record out before storing the new one, so the observer receives both versions.
// recNo must lie between 1 and RecordCount.
void TTestTable::Update(int recNo, std::string record, TRecordObserver* observer) {
    std::string old = std::move(records_[static_cast<size_t>(recNo - 1)]);
    records_[static_cast<size_t>(recNo - 1)] = std::move(record);
    if (observer) observer->RecordUpdated(recNo, old, records_[static_cast<size_t>(recNo - 1)]);
}

// ---------------------------------------------------------------------------
// Expressions

namespace {

// One "+" term of a key expression.
struct TTerm {
    // Each term keeps its own copy of the field. width is the STR width for Str terms and the
    // field width for the others.
    enum class Kind { Field, Upper, Str } kind;
    TTestField field;
    int width;
};

class TTestKeyExpression : public TIndexKeyExpression {
public:
    TTestKeyExpression(std::vector<TTerm> terms, const TTestField* forField, char forOp,
                       double forValue, bool foldYo)
        : terms_(std::move(terms)),
          forField_(forField),
          forOp_(forOp),
          forValue_(forValue),
          foldYo_(foldYo) {
        // A single non-character field gives a key of that field's type, 8 long, or 1 for L.
        // Anything else becomes a character key whose length is the sum of the term widths; for
        // example, STR(CLIENT,8)+STR(ID,8) gives 16.
        if (terms_.size() == 1 && terms_[0].kind == TTerm::Kind::Field &&
            terms_[0].field.type != 'C') {
            type_ = terms_[0].field.type == 'N' ? 'N' : terms_[0].field.type;
            length_ = type_ == 'L' ? 1 : 8;
        } else {
            type_ = 'C';
            length_ = 0;
            for (const auto& term : terms_) length_ += term.width;
        }
    }

    char KeyType() const override { return type_; }
    int KeyLength() const override { return length_; }
    bool HasFor() const override { return forField_ != nullptr; }

    // Compares one field's parsed number with a constant: strict greater-than for '>' and strict
    // less-than otherwise. FLAG>0 therefore leaves out records whose FLAG is 0 or blank.
    bool ForResult(std::string_view record, int) override {
        if (!forField_) return true;
        const double v = ParseNumber(Cell(record, *forField_));
        return forOp_ == '>' ? v > forValue_ : v < forValue_;
    }

    // N keys take the parsed number. D keys are 0 for a blank date or for "00000000", and
    // kDateTimeZero when FromDtos rejects the text. L keys are true when the first byte is one of
    // TtYyJj.
    void Key(std::string_view record, int, TKeyVariant& key) override {
        if (type_ != 'C') {
            const TTestField& field = terms_[0].field;
            const std::string_view cell = Cell(record, field);
            if (type_ == 'N') {
                key.kind = TKeyVariant::Kind::Number;
                key.number = ParseNumber(cell);
            } else if (type_ == 'D') {
                key.kind = TKeyVariant::Kind::Date;
                const std::string t = Trim(cell);
                int32_t julian = 0;
                if (!t.empty() && t != "00000000" && !TDbfDate::FromDtos(t, julian)) {
                    julian = TDbfDate::kDateTimeZero;
                }
                key.date = julian;
            } else {
                key.kind = TKeyVariant::Kind::Boolean;
                key.boolean = std::string_view("TtYyJj").find(cell[0]) != std::string_view::npos;
            }
            return;
        }
        key.kind = TKeyVariant::Kind::Text;
        key.text.clear();
        for (const auto& term : terms_) {
            const std::string_view cell = Cell(record, term.field);
            switch (term.kind) {
                case TTerm::Kind::Field:
                    key.text += cell;
                    break;
                case TTerm::Kind::Upper: {
                    // Translates the OEM cell to ANSI, upper-cases it byte by byte and translates
                    // it back. When foldYo_ is false, byte 0xB8 keeps its case.
                    std::string ansi = OemToAnsi(cell);
                    for (char& c : ansi) {
                        const auto u = static_cast<unsigned char>(c);
                        if (foldYo_ || u != 0xB8) c = static_cast<char>(AnsiUpperChar(u));
                    }
                    key.text += AnsiToOem(ansi);
                    break;
                }
                case TTerm::Kind::Str: {
                    char buffer[64];
                    // Right-aligns the number, rounded to no decimals, in the term's width; for
                    // example, 5 in width 8 gives seven blanks followed by 5. A number too wide
                    // for the width becomes a run of '*' instead.
                    std::snprintf(buffer, sizeof buffer, "%*.0f", term.width, ParseNumber(cell));
                    std::string s(buffer);
                    if (static_cast<int>(s.size()) > term.width) s.assign(term.width, '*');
                    key.text += s;
                    break;
                }
            }
        }
    }

private:
    static std::string_view Cell(std::string_view record, const TTestField& field) {
        return record.substr(static_cast<size_t>(field.offset), static_cast<size_t>(field.width));
    }

    std::vector<TTerm> terms_;
    const TTestField* forField_;
    char forOp_;
    double forValue_;
    bool foldYo_;
    char type_;
    int length_;
};

}  // namespace

// Upper-cases the expression and removes all spaces before splitting it at '+', so "str(id, 6)" is
// read the same as "STR(ID,6)". Each term is UPPER(field), STR(field,width) or a bare field name,
// and an unknown field throws from Field.
std::unique_ptr<TIndexKeyExpression> TTestKeyCompiler::Compile(const std::string& keyExpression,
                                                               const std::string& forExpression) {
    std::vector<TTerm> terms;
    std::string rest = Upper(keyExpression);
    rest.erase(std::remove(rest.begin(), rest.end(), ' '), rest.end());
    size_t start = 0;
    while (start <= rest.size()) {
        size_t end = rest.find('+', start);
        if (end == std::string::npos) end = rest.size();
        const std::string term = rest.substr(start, end - start);
        if (term.rfind("UPPER(", 0) == 0) {
            // The substring drops "UPPER(" and the closing parenthesis.
            const TTestField& f = table_.Field(term.substr(6, term.size() - 7));
            terms.push_back({TTerm::Kind::Upper, f, f.width});
        } else if (term.rfind("STR(", 0) == 0) {
            const size_t comma = term.find(',');
            const TTestField& f = table_.Field(term.substr(4, comma - 4));
            // stoi stops at the ')', so "STR(ID,6)" gives the field ID and a width of 6.
            terms.push_back({TTerm::Kind::Str, f, std::stoi(term.substr(comma + 1))});
        } else {
            const TTestField& f = table_.Field(term);
            terms.push_back({TTerm::Kind::Field, f, f.width});
        }
        start = end + 1;
    }
    const TTestField* forField = nullptr;
    char op = 0;
    double value = 0;
    // The first '<' or '>' splits the field name from the number, so "FLAG>0" gives FLAG, '>' and
    // 0. A FOR expression with neither character throws EDbfExpression.
    if (!Trim(forExpression).empty()) {
        std::string f = Upper(forExpression);
        f.erase(std::remove(f.begin(), f.end(), ' '), f.end());
        const size_t at = f.find_first_of("<>");
        if (at == std::string::npos) throw EDbfExpression("unsupported FOR " + forExpression);
        forField = &table_.Field(f.substr(0, at));
        op = f[at];
        value = ParseNumber(f.substr(at + 1));
    }
    // Each expression gets its own copy of foldYo_ at compile time; forField still points into the
    // table's field list.
    return std::make_unique<TTestKeyExpression>(std::move(terms), forField, op, value, foldYo_);
}

// ---------------------------------------------------------------------------
// Files

fs::path TestDataPath(const std::string& name) {
    // The data folder comes from a compile-time macro.
    return fs::path(MIRVAK_TEST_DATA) / name;
}

// The folder name joins the process id with the suite and test names, so each test gets a separate
// folder, and '/' in parameterized test names becomes '_'. A leftover folder of the same name is
// removed first.
TScratchFolder::TScratchFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    path_ = fs::temp_directory_path() / ("cdx_" + std::to_string(getpid()) + "_" + name);
    fs::remove_all(path_);
    fs::create_directories(path_);
}

// Uses the error_code overload, so a failed removal does not throw from the destructor.
TScratchFolder::~TScratchFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

// Only the file name is kept for the copy. Owner read and write permissions are added, so a copy
// of a read-only fixture can be opened for writing.
fs::path CopyTestData(const std::string& name, const fs::path& folder) {
    const fs::path target = folder / fs::path(name).filename();
    fs::copy_file(TestDataPath(name), target, fs::copy_options::overwrite_existing);
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
    return target;
}

// Catches only EDbfError; any other exception propagates to the caller.
std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const EDbfError& e) {
        return e.what();
    }
    return "";
}
