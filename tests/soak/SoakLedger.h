#pragma once
// The soak run's ledger: every order typed, with its comment and its ordered
// lines (goods code, record number, quantity, the client's price when typed).
// One text file, appended to by each day's typing and read whole by the final
// check:
//
//   order NUMBER CLIENT DAY
//   comment TEXT
//   line ID RECNO QUANTITY PRICE
//   end

#include <filesystem>
#include <map>
#include <string>
#include <vector>

struct TLedgerLine {
    std::string id;
    int recNo = 0;
    int quantity = 0;
    double price = 0;
};

struct TLedgerOrder {
    std::string number;
    int client = 0;
    int day = 0;
    std::string comment;
    // By record number: a row's last quantity wins, a row set back to 0 is gone.
    std::map<int, TLedgerLine> lines;
    double Sum() const;
};

// Appends one order (whole, flushed) to the ledger file.
void AppendLedgerOrder(const std::filesystem::path& file, const TLedgerOrder& order);
// Every order of the ledger file in the order typed; an order cut short by a
// kill (no "end") is left out. Raises std::runtime_error for a malformed line.
std::vector<TLedgerOrder> ReadLedger(const std::filesystem::path& file);
