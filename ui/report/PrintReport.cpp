/*
 * Prints reports from the windows. PrintReport loads a template, hands its tag set to a data
 * callback, renders the context it returns and shows the preview. The order, price-list and
 * archive commands each supply a callback that first asks before a large data set and then builds
 * the context in ReportData. PrintMessage picks the newest message file and shows it either as a
 * report or as HTML, by its extension.
 */
#include "ui/report/PrintReport.h"

#include "common/Exceptions.h"
#include "common/FileHelpers.h"
#include "common/MessageBox.h"
#include "engine/base/MessageFormat.h"
#include "store/DModule.h"
#include "ui/report/ReportData.h"
#include "ui/report/ReportDocument.h"
#include "ui/report/ReportPreview.h"
#include "ui/report/ReportTemplate.h"
#include "ui/viewers/BrowserForm.h"

namespace fs = std::filesystem;

namespace {

std::string Upper(std::string text) {
    // Only ASCII letters are raised, which is enough to compare an extension whatever its case:
    // ".frf" and ".Frf" both become ".FRF".
    for (char& c : text) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return text;
}

std::string TrimBlanks(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    // Only spaces and tabs are trimmed, at both ends: "  a.frf\t" becomes "a.frf", and a string of
    // blanks becomes empty.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Asks before a report of many rows; No ends the command silently.
void ConfirmLargeReport(int rows) {
    if (rows <= kLargeReportRows) return;
    // The page count is an estimate: 1000 rows gives 1000 / 45 + 1 = 23 pages.
    const int pages = rows / 45 + 1;
    if (ShowMessageBox(FormatMessage("В отчёт попадут %d строк, это около %d страниц. "
                                     "Подготовка такого отчёта займёт несколько минут. "
                                     "Продолжить?",
                                     rows, pages),
                       MsgBox::YesNo | MsgBox::IconQuestion | MsgBox::DefButton2) !=
        MsgBox::IdYes)
        Abort();
}

void PrintOrderTable(QWidget* parent, TDM& dm, const char* templateName,
                     const std::string& orderNumber, bool orderedOnly) {
    // The callback runs after the template has loaded, so the question about a large report is
    // asked only when the template uses frdsOrder.
    PrintReport(parent, dm.DataFile(templateName), [&](const std::set<std::string>& tags) {
        if (tags.count("frdsOrder") && dm.hdsOrder.Active())
            ConfirmLargeReport(orderedOnly ? dm.OrderedLinesTotal() : dm.hdsOrder.VisibleRowCount());
        return OrderReportData(dm, orderNumber, tags, orderedOnly);
    });
}

}  // namespace

void PrintReport(QWidget* parent, const fs::path& templatePath,
                 const std::function<mstch::map(const std::set<std::string>& tags)>& data) {
    // The path is trimmed of blanks before loading.
    const fs::path path = TrimBlanks(templatePath.string());
    const TReportTemplate reportTemplate = LoadReportTemplate(path);
    // The callback gets the template's tags, so it can gather only what the template uses.
    const mstch::map context = data(reportTemplate.tags);
    TReportDocument report(reportTemplate, context);
    ShowReportPreview(report, parent);
}

void PrintOrder(QWidget* parent, TDM& dm) {
    const std::string number = dm.CurrentOrder();
    dm.SetFilter(1, std::string());
    // A supplier's filter 1 may mean something else: the order form holds
    // the ordered rows whatever filter the number gives.
    PrintOrderTable(parent, dm, "Order.frf", number, true);
}

void PrintPriceList(QWidget* parent, TDM& dm) {
    dm.SetFilter(0, std::string());
    PrintOrderTable(parent, dm, "Price.frf", dm.CurrentOrder(), false);
}

void PrintArchivedOrder(QWidget* parent, TDM& dm) {
    PrintReport(parent, dm.DataFile("Archiv.frf"), [&](const std::set<std::string>& tags) {
        if (tags.count("frdsArchiv") && dm.hdsArchiv.Active())
            ConfirmLargeReport(dm.hdsArchiv.VisibleRowCount());
        return ArchiveReportData(dm, tags);
    });
}

fs::path FindMessageFile(TDM& dm) {
    fs::path best;
    TDateTime bestTime = 0;
    // A candidate replaces the best only when its time is strictly greater. A tie therefore keeps
    // the earlier name, and no file with a time of 0 or less is chosen.
    for (const char* name : {"message.frf", "message.htm", "message.html"}) {
        const fs::path candidate = dm.DataFile(name);
        const TDateTime time = FileDateOf(candidate);
        if (time > bestTime) {
            best = candidate;
            bestTime = time;
        }
    }
    return best;
}

void PrintMessage(QWidget* parent, TDM& dm, const fs::path& given) {
    fs::path path = TrimBlanks(given.string());
    // An empty path means the user asked for a message, and only that case reports that none
    // exists.
    const bool asked = path.empty();
    if (asked) path = FindMessageFile(dm);
    std::error_code ec;
    // The error_code overload turns a failed check into "not a file" instead of raising.
    if (path.empty() || !fs::is_regular_file(path, ec)) {
        // The user asked for it (Ctrl+I): say that there is none.
        if (asked)
            ShowMessageBox("Сообщения от поставщика нет.", "Информация", MsgBox::IconInformation);
        return;
    }
    const std::string ext = Upper(path.extension().string());
    // Any extension other than these three is silently ignored.
    if (ext == ".FRF")
        PrintReport(parent, path, [&](const std::set<std::string>&) {
            return CommonReportData(dm, dm.CurrentOrder());
        });
    else if (ext == ".HTM" || ext == ".HTML")
        ShowHtml(parent, path);
}
