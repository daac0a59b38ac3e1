#pragma once
// The data a report template sees, gathered from the data module into a
// Mustache context. Every value is text already laid out for paper (numbers
// with two decimals and a decimal comma, dates as dd.mm.yyyy), so a template
// only places it.
//
// Every report: Date, OrderNumber, FirmName, FirmEMail, FirmPhones,
// ClientId, ClientName, ClientAddress, ClientPhones, ClientEMail.
// Order and price list: frdsOrder (the rows of the open order as the grid
// shows them, with the calculated PRICE_FOR, PRICE_RET, SUM, REST_STR),
// PriceName, PriceComment, OrderComment (the customer's comment sent with
// the order) and the totals. Archived order: ARCHIV_H (the
// header's fields), frdsArchiv (its lines with SUM) and the totals.
// Totals: Positions (rows), OrderedPositions (rows with ORDER not 0),
// TotalQuantity, TotalSum. Every row also has RowNo (1, 2, ...).

#include <set>
#include <string>

#include <mstch/mstch.hpp>

class TDataSet;
class TField;
class TDM;

// "1 234,50": the value rounded to decimals, groups of three digits apart
// (a no-break space) and a decimal comma.
std::string ReportNumber(double value, int decimals);
// A field's value as a report shows it; empty for null.
std::string ReportFieldText(const TField& field);

// The names that belong to every report.
mstch::map CommonReportData(TDM& dm, const std::string& orderNumber);

// The visible rows of the dataset in its current order, each a map of its
// fields by name (only the names in wanted, when wanted is not empty) and
// RowNo; adds the totals to data. With orderedOnly the rows whose ORDER is 0
// are left out. The position and the controls of the dataset are as before
// afterwards.
mstch::array DataSetRows(TDataSet& dataSet, const std::set<std::string>& wanted, mstch::map& data,
                         bool orderedOnly = false);

// Order.frf and Price.frf: the common data, frdsOrder of hdsOrder (empty when
// no order is open; with orderedOnly only its rows with a quantity) and the
// order's price list.
mstch::map OrderReportData(TDM& dm, const std::string& orderNumber,
                           const std::set<std::string>& wanted, bool orderedOnly = false);
// Archiv.frf: the common data, ARCHIV_H of the current header and frdsArchiv
// of its lines.
mstch::map ArchiveReportData(TDM& dm, const std::set<std::string>& wanted);
