/*
 * Computes the workloads' expected values straight from the benchmark table's bytes, without the
 * engine: TRawTable parses the DBF header and cells, and WorkloadChecksFor scans every record once
 * for the counts and the PRICE sum, replays the W7 edits, and at 200 000 rows compares its results
 * with the published figures.
 */
#include "bench/support/WorkloadChecks.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "bench/support/BenchTables.h"
#include "store/UDFRound.h"

namespace {

struct TRawField {
    size_t offset = 0;
    size_t width = 0;
};

// The table's bytes and the layout read straight from its header.
class TRawTable {
public:
    explicit TRawTable(int rows) {
        std::ifstream in(BenchPriceTable(rows), std::ios::binary);
        bytes_.assign(std::istreambuf_iterator<char>(in), {});
        if (bytes_.size() < 32) throw std::runtime_error("benchmark table unreadable");
        headerLength_ = Word(8);
        recordLength_ = Word(10);
        // Bytes past the last whole record are not counted.
        count_ = (bytes_.size() - headerLength_) / recordLength_;
        // Offsets start at 1, past the flag byte; only byte 16 is read as the width.
        size_t offset = 1;
        for (size_t at = 32; at + 32 <= headerLength_ && bytes_[at] != 0x0D; at += 32) {
            TRawField field;
            field.offset = offset;
            field.width = static_cast<unsigned char>(bytes_[at + 16]);
            fields_.emplace_back(std::string(bytes_.c_str() + at), field);
            offset += field.width;
        }
    }

    size_t Count() const { return count_; }
    std::string Text(size_t recNo, const char* name) const {
        const TRawField& f = Find(name);
        return bytes_.substr(headerLength_ + (recNo - 1) * recordLength_ + f.offset, f.width);
    }
    double Number(size_t recNo, const char* name) const {
        // strtod gives 0 on a blank cell.
        return std::strtod(Text(recNo, name).c_str(), nullptr);
    }

private:
    size_t Word(size_t at) const {
        return static_cast<unsigned char>(bytes_[at]) |
               (static_cast<size_t>(static_cast<unsigned char>(bytes_[at + 1])) << 8);
    }
    const TRawField& Find(const char* name) const {
        for (const auto& [n, f] : fields_) {
            if (n == name) return f;
        }
        throw std::runtime_error(std::string("benchmark table has no field ") + name);
    }

    std::string bytes_;
    size_t headerLength_ = 0;
    size_t recordLength_ = 0;
    size_t count_ = 0;
    std::vector<std::pair<std::string, TRawField>> fields_;
};

// PRICE x 1.1 rounded to cents with exact decimal halves away from zero, in
// whole cents: the rounding the published W2 sum was made with.
long long DecimalHalfUpCents(const std::string& text) {
    long long cents = 0;
    bool negative = false;
    int decimals = -1;
    for (char c : text) {
        if (c == '-') negative = true;
        if (c == '.') decimals = 0;
        if (c < '0' || c > '9') continue;
        cents = cents * 10 + (c - '0');
        if (decimals >= 0) ++decimals;
    }
    // Scales to whole cents, then multiplies by 1.1 as *11/10 with +5 for half up: "123.45" gives
    // 12345, then (135795+5)/10 = 13580, i.e. 135.80; "12" scales to 1200 and "7.5" to 750.
    for (int d = decimals < 0 ? 0 : decimals; d < 2; ++d) cents *= 10;
    const long long rounded = (cents * 11 + 5) / 10;
    // The magnitude is rounded, so halves go away from zero.
    return negative ? -rounded : rounded;
}

bool HasAbc(std::string name) {
    for (char& c : name) {
        // Only ASCII letters are uppercased; code page 866 bytes stay as they are.
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return name.find("ABC") != std::string::npos;
}

// The default tolerance of 0 demands exact equality.
void Agree(const char* what, double reference, double published, double tolerance = 0) {
    if (std::fabs(reference - published) > tolerance) {
        throw std::runtime_error(std::string("reference computation of ") + what + " gives " +
                                 std::to_string(reference) + ", published " +
                                 std::to_string(published));
    }
}

}  // namespace

int MapRecNo(int recNo, int rows) {
    // Wraps record numbers onto 1..rows: with 1000 rows, 2500 maps to 500 and 1000 stays 1000.
    return (recNo - 1) % rows + 1;
}

TWorkloadChecks WorkloadChecksFor(int rows, const std::vector<std::pair<int, int>>& newOrders) {
    const TRawTable table(rows);
    if (table.Count() != static_cast<size_t>(rows)) {
        throw std::runtime_error("benchmark table holds " + std::to_string(table.Count()) +
                                 " records, expected " + std::to_string(rows));
    }
    TWorkloadChecks checks;
    checks.records = rows;
    // A fixed 10000, not derived from the table.
    checks.seeksFound = 10000;
    long long halfUpCents = 0;
    // Indexed by record number; slot 0 stays unused.
    std::vector<double> order(static_cast<size_t>(rows) + 1);
    for (int r = 1; r <= rows; ++r) {
        const auto n = static_cast<size_t>(r);
        checks.priceSum += TUDFRound::Round(table.Number(n, "PRICE") * 1.1, 2);
        halfUpCents += DecimalHalfUpCents(table.Text(n, "PRICE"));
        order[n] = table.Number(n, "ORDER");
        if (order[n] > 0) ++checks.orderKeys;
        if (HasAbc(table.Text(n, "NAME"))) ++checks.abcCount;
        // Counts what remains when every tenth record (10, 20 and so on) is left out.
        if (r % 10 != 0) {
            ++checks.packedRecords;
            if (order[n] > 0) ++checks.packedOrderKeys;
        }
    }
    // Applied in order, so a later edit of the same record wins.
    for (const auto& [recNo, value] : newOrders)
        order[static_cast<size_t>(MapRecNo(recNo, rows))] = value;
    for (int r = 1; r <= rows; ++r) {
        if (order[static_cast<size_t>(r)] > 0) ++checks.ordersAfterW7;
    }
    // The published figures hold only for the 200 000-row table; the half-up W2 sum may differ
    // from them by up to half a cent.
    if (rows == 200000) {
        // The published sum rounds exact decimal halves up; the program's ROUND
        // takes the even neighbour of an exact half of the binary quotient. The
        // scan is checked against the latter, the table against the former.
        Agree("the W2 sum rounded half up", static_cast<double>(halfUpCents) / 100, 1980583643.31,
              0.005);
        Agree("the W4 keys", checks.orderKeys, 65441);
        Agree("the W5 count", checks.abcCount, 40315);
        Agree("the W7 keys", checks.ordersAfterW7, 72016);
        Agree("the W8 records", checks.packedRecords, 180000);
    }
    return checks;
}
