#pragma once
// Printing from the windows: each command calls one function here. The
// template is looked up in the data folder ignoring letter case, its data is
// gathered from the data module, rendered, and shown in the preview, from
// which it is printed or saved. Failures raise (the window's guard shows
// them): a missing template "Файл не найден:" with its path, a binary
// template of another report program, a broken template. A report of more
// than kLargeReportRows rows asks first; No ends it silently.

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include <mstch/mstch.hpp>

class QWidget;
class TDM;

// Loads the template, gives its tag names to data (which returns the context)
// and shows the rendered report.
void PrintReport(QWidget* parent, const std::filesystem::path& templatePath,
                 const std::function<mstch::map(const std::set<std::string>& tags)>& data);

// "Печать заказа": OrderNumber is the open order's number; the order table is
// left under record filter 1 (ordered rows); the report holds the rows with a
// quantity (also where a supplier's filter 1 means other rows); "Order.frf".
void PrintOrder(QWidget* parent, TDM& dm);
// "Печать прайс-листа": record filter 0 (all rows); "Price.frf".
void PrintPriceList(QWidget* parent, TDM& dm);
// The archive window's "Печать": the current header and its lines; "Archiv.frf".
void PrintArchivedOrder(QWidget* parent, TDM& dm);

// The newest of "message.frf", "message.htm", "message.html" in the data
// folder (on equal times the one earlier in that list); empty when none exists.
std::filesystem::path FindMessageFile(TDM& dm);
// Shows the message: empty path means FindMessageFile; nothing happens for a
// missing file or another extension; ".frf" is a report, ".htm" and ".html"
// open in the HTML preview (ui/viewers/BrowserForm.h).
void PrintMessage(QWidget* parent, TDM& dm, const std::filesystem::path& path = {});
