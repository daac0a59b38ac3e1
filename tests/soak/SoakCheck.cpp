/*
 * Checks a finished soak run against its ledger. The ledger's orders are read once, and the
 * archive header and line tables are loaded into memory; each order is then looked up in the
 * server's orders folder, the local orders folder and the archive. TableLines turns a package or
 * order table into lines keyed by record number, and CompareLines compares those lines with the
 * typed ones. Every discrepancy becomes one line of text in the report's problems. Errors while
 * reading the ledger or the archive tables are not caught here.
 */
#include "tests/soak/SoakCheck.h"

#include <cmath>
#include <map>

#include "common/FixedFormat.h"
#include "common/IniFile.h"
#include "engine/data/DbfDataSet.h"
#include "engine/text/FileNameCase.h"
#include "tests/soak/SoakLedger.h"

namespace fs = std::filesystem;

namespace {

// Tests the name as ResolveFileName gives it, so a file is found the same way OpenReadOnly opens
// it.
bool Exists(const fs::path& path) {
    return fs::exists(ResolveFileName(path));
}

// Splits the resolved path into the folder and the table name that the data set takes, then opens
// the table read-only so the check never writes to what it inspects.
void OpenReadOnly(TDbfDataSet& table, const fs::path& file) {
    const fs::path found = ResolveFileName(file);
    table.SetDatabaseName(found.parent_path().string());
    table.SetTableName(found.filename().string());
    table.SetReadOnly(true);
    table.SetTranslateASCII(true);
    table.Open();
}

// The ordered lines of a table by record number: from a package the
// POSITION field, from an order table the row itself.
std::map<int, TLedgerLine> TableLines(const fs::path& file, bool package) {
    std::map<int, TLedgerLine> lines;
    TDbfDataSet table;
    OpenReadOnly(table, file);
    for (table.First(); !table.Eof(); table.Next()) {
        TLedgerLine line;
        line.id = table.FieldByName("ID").AsString();
        // A package's row order is not used: its POSITION field carries the record number the line
        // was typed on. An order table's line is keyed by its own RecNo.
        line.recNo = package ? table.FieldByName("POSITION").AsInteger() : table.RecNo();
        line.quantity = table.FieldByName("ORDER").AsInteger();
        // Order tables are read without a price, so their lines carry 0 and are compared with
        // prices off.
        line.price = package ? table.FieldByName("PRICE").AsFloat() : 0;
        // An order-table row with quantity 0 is not an ordered line, which matches the ledger,
        // where a row set back to 0 is gone. Package rows are kept whatever their quantity.
        if (line.quantity == 0 && !package) continue;
        // Example: two package rows with POSITION 7 are keyed 7 and -7. The typed order has only
        // 7, so found.size() exceeds the typed count.
        if (lines.count(line.recNo)) line.recNo = -line.recNo;  // shows up as a difference
        lines[line.recNo] = line;
    }
    return lines;
}

// Walks the typed lines and looks up each by record number. Extra found lines with no typed
// counterpart surface only through the size check at the top. Prices count only when prices is
// true.
void CompareLines(const TLedgerOrder& order, const std::map<int, TLedgerLine>& found,
                  bool prices, const std::string& where, std::vector<std::string>& problems) {
    const auto problem = [&](const std::string& text) {
        problems.push_back("order " + order.number + " " + where + ": " + text);
    };
    if (found.size() != order.lines.size())
        problem(std::to_string(found.size()) + " lines, " + std::to_string(order.lines.size()) +
                " typed");
    for (const auto& [recNo, want] : order.lines) {
        const auto it = found.find(recNo);
        if (it == found.end()) {
            problem("row " + std::to_string(recNo) + " missing");
            continue;
        }
        const TLedgerLine& got = it->second;
        // Ids and quantities must match exactly, while a price may differ by up to 0.005. For
        // example, 12.348 against 12.35 passes and 12.34 against 12.35 fails.
        if (got.id != want.id || got.quantity != want.quantity ||
            (prices && std::fabs(got.price - want.price) > 0.005))
            problem("row " + std::to_string(recNo) + " is " + got.id + " x" +
                    std::to_string(got.quantity) + " at " + FixedFormat::FloatToStr(got.price) +
                    ", typed " + want.id + " x" + std::to_string(want.quantity) + " at " +
                    FixedFormat::FloatToStr(want.price));
    }
}

// One archive header row. Its id links to the rows of ARCHIV.DBF, delivered comes from CLOSED, and
// positions is the line count the header states.
struct TArchiveEntry {
    int id = 0;
    bool delivered = false;
    int positions = 0;
};

}  // namespace

// Loads everything first, then walks the orders in ledger order, so the problems follow the typing
// order. The orders and lines figures count the ledger, not what was found.
TCheckReport CheckSoak(const fs::path& data, const fs::path& serverOrders, const fs::path& ledger) {
    TCheckReport report;
    const std::vector<TLedgerOrder> orders = ReadLedger(ledger);

    // The archive's headers by order number, and the number of lines per entry.
    std::multimap<std::string, TArchiveEntry> headers;
    {
        // A multimap, because one order number may have several archive entries. Each delivered
        // one is checked below.
        TDbfDataSet archivH;
        OpenReadOnly(archivH, data / "ARCHIV_H.DBF");
        for (archivH.First(); !archivH.Eof(); archivH.Next())
            headers.emplace(archivH.FieldByName("NUMBER").AsString(),
                            TArchiveEntry{archivH.FieldByName("ARCHIV_ID").AsInteger(),
                                          archivH.FieldByName("CLOSED").AsBoolean(),
                                          archivH.FieldByName("POSITIONS").AsInteger()});
    }
    // Row counts per ARCHIV_ID. An id with no rows reads as 0 when looked up with operator[]
    // below.
    std::map<int, int> archiveLines;
    {
        TDbfDataSet archiv;
        OpenReadOnly(archiv, data / "ARCHIV.DBF");
        for (archiv.First(); !archiv.Eof(); archiv.Next())
            ++archiveLines[archiv.FieldByName("ARCHIV_ID").AsInteger()];
    }

    // Delivered entries across the whole archive, including numbers not in the ledger. Compared at
    // the end with the orders found on the server.
    int delivered = 0;
    for (const auto& [number, entry] : headers) delivered += entry.delivered ? 1 : 0;

    for (const TLedgerOrder& order : orders) {
        ++report.orders;
        report.lines += static_cast<int>(order.lines.size());
        const fs::path local = data / "orders" / (order.number + ".dbf");
        // An order counts as on the server only when both its package table and its settings file
        // exist. A package without its .ini counts as not there.
        const bool here = Exists(local);
        const bool there = Exists(serverOrders / (order.number + ".dbf")) &&
                           Exists(serverOrders / (order.number + ".ini"));
        const auto problem = [&](const std::string& text) {
            report.problems.push_back("order " + order.number + " (day " +
                                      std::to_string(order.day) + "): " + text);
        };
        // Exactly one of here and there must hold. The checks below still run for whichever side
        // is present.
        if (!here && !there) problem("neither on the server nor in the orders folder: lost");
        if (here && there) problem("both on the server and still in the orders folder");

        // Only delivered entries with this order's number are counted and checked; undelivered
        // ones are skipped.
        int deliveredEntries = 0;
        const auto range = headers.equal_range(order.number);
        for (auto it = range.first; it != range.second; ++it) {
            if (!it->second.delivered) continue;
            ++deliveredEntries;
            // Both the header's POSITIONS and the actual row count must equal the typed line
            // count. For example, 40 typed lines with header 40 but 39 archive rows is reported.
            if (it->second.positions != static_cast<int>(order.lines.size()) ||
                archiveLines[it->second.id] != static_cast<int>(order.lines.size()))
                problem("archive entry " + std::to_string(it->second.id) + " holds " +
                        std::to_string(archiveLines[it->second.id]) + " lines (header " +
                        std::to_string(it->second.positions) + "), " +
                        std::to_string(order.lines.size()) + " typed");
        }
        if (there) {
            ++report.onServer;
            // Zero delivered entries fails here, and so do two or more.
            if (deliveredEntries != 1)
                problem("on the server with " + std::to_string(deliveredEntries) +
                        " delivered archive entries");
            // An unreadable package is reported, and the settings checks of this order still run.
            try {
                CompareLines(order, TableLines(serverOrders / (order.number + ".dbf"), true), true,
                             "on the server", report.problems);
            } catch (const std::exception& e) {
                problem(std::string("server package unreadable: ") + e.what());
            }
            // Options/Comments must equal the typed comment exactly. Positions defaults to -1 when
            // absent, which never matches a line count.
            TIniFile ini(ResolveFileName(serverOrders / (order.number + ".ini")));
            if (ini.ReadString("Options", "Comments") != order.comment)
                problem("server comment \"" + ini.ReadString("Options", "Comments") +
                        "\", typed \"" + order.comment + "\"");
            if (ini.ReadInteger("Options", "Positions", -1) !=
                static_cast<int>(order.lines.size()))
                problem("server settings say " + ini.ReadString("Options", "Positions") +
                        " lines");
            // The tolerance grows with the line count, 0.005 per line plus one: 10 lines allow
            // 0.055.
            if (std::fabs(ini.ReadFloat("Options", "Sum", -1) - order.Sum()) >
                0.005 * (1 + order.lines.size()))
                problem("server settings say the sum " + ini.ReadString("Options", "Sum") +
                        ", the lines make " + FixedFormat::FloatToStr(order.Sum()));
        } else if (deliveredEntries != 0) {
            // An order that never reached the server must have no delivered archive entry.
            problem("not on the server but delivered in the archive");
        }
        if (here) {
            ++report.inOrders;
            // Compared with prices off, since TableLines reads no price from an order table.
            try {
                CompareLines(order, TableLines(local, false), false, "in the orders folder",
                             report.problems);
            } catch (const std::exception& e) {
                problem(std::string("order table unreadable: ") + e.what());
            }
        }
    }
    // Delivered entries for numbers outside the ledger, or a second delivered entry for one order,
    // make this count differ from the orders on the server.
    if (delivered != report.onServer)
        report.problems.push_back("the archive holds " + std::to_string(delivered) +
                                  " delivered entries for " + std::to_string(report.onServer) +
                                  " orders on the server");
    return report;
}
