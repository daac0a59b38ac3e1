/*
 * Writes and reads the soak ledger as plain text. AppendLedgerOrder adds one complete order block
 * per call, and ReadLedger parses the file back into orders, keeping only the blocks that end with
 * an end line.
 */
#include "tests/soak/SoakLedger.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "common/FixedFormat.h"

namespace fs = std::filesystem;

double TLedgerOrder::Sum() const {
    double sum = 0;
    // Quantity times price over the kept lines. For example, 3 x 2.50 plus 1 x 4.00 gives 11.50.
    for (const auto& [recNo, line] : lines) sum += line.quantity * line.price;
    return sum;
}

void AppendLedgerOrder(const fs::path& file, const TLedgerOrder& order) {
    // Built in memory and written with one append followed by a flush, so the stream state checked
    // below covers the whole block.
    std::ostringstream text;
    text << "order " << order.number << ' ' << order.client << ' ' << order.day << '\n';
    text << "comment " << order.comment << '\n';
    for (const auto& [recNo, line] : order.lines)
        text << "line " << line.id << ' ' << line.recNo << ' ' << line.quantity << ' '
             << FixedFormat::FloatToStr(line.price) << '\n';
    text << "end\n";
    std::ofstream out(file, std::ios::binary | std::ios::app);
    out << text.str();
    out.flush();
    if (!out) throw std::runtime_error("cannot write the ledger " + file.string());
}

std::vector<TLedgerOrder> ReadLedger(const fs::path& file) {
    std::vector<TLedgerOrder> orders;
    std::ifstream in(file, std::ios::binary);
    // A missing ledger yields no orders rather than an error.
    if (!in) return orders;
    std::string text;
    TLedgerOrder current;
    bool open = false;
    int lineNo = 0;
    const auto bad = [&] {
        throw std::runtime_error("ledger line " + std::to_string(lineNo) + ": " + text);
    };
    while (std::getline(in, text)) {
        ++lineNo;
        std::istringstream words(text);
        std::string word;
        words >> word;
        if (word == "order") {
            // A new order line discards any open block that has no end, which is how an order cut
            // short is left out.
            current = TLedgerOrder();
            if (!(words >> current.number >> current.client >> current.day)) bad();
            open = true;
        } else if (word == "comment" && open) {
            // Skips the 8 characters of "comment ", so inner and trailing spaces survive, and a
            // bare comment line gives an empty comment.
            current.comment = text.size() > 8 ? text.substr(8) : "";
        } else if (word == "line" && open) {
            TLedgerLine line;
            std::string price;
            if (!(words >> line.id >> line.recNo >> line.quantity >> price)) bad();
            if (!FixedFormat::TryStrToFloat(price, line.price)) bad();
            // A later line with the same record number replaces the earlier one.
            current.lines[line.recNo] = line;
        } else if (word == "end" && open) {
            orders.push_back(current);
            open = false;
        } else if (!word.empty()) {
            bad();
        }
    }
    return orders;
}
