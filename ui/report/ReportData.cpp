/*
 * Builds the mustache contexts for the reports and formats field values as report text.
 * CommonReportData fills the header values from the parameter and client data sets. DataSetRows
 * walks a data set and produces one map per row, optionally only the ordered rows, and writes the
 * counts and totals into the caller's map. OrderReportData and ArchiveReportData combine the two
 * and add the price-list, comment or archive header values.
 */
#include "ui/report/ReportData.h"

#include <cmath>
#include <string_view>

#include "common/DataSetHelpers.h"
#include "common/DateTime.h"
#include "common/FixedFormat.h"
#include "common/Hourglass.h"
#include "common/IniFile.h"
#include "engine/data/DataSet.h"
#include "engine/data/Field.h"
#include "store/DModule.h"

namespace {

std::string TrimRight(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    return text;
}

std::string FieldOf(const TDataSet& dataSet, const char* name) {
    // An inactive or empty data set, or a missing field, gives empty text.
    if (!dataSet.Active() || dataSet.IsEmpty()) return {};
    const TField* field = dataSet.FindField(name);
    return field ? ReportFieldText(*field) : std::string();
}

bool Wanted(const std::set<std::string>& wanted, const std::string& name) {
    // An empty set of wanted names means every name is wanted.
    return wanted.empty() || wanted.count(name) != 0;
}

}  // namespace

std::string ReportNumber(double value, int decimals) {
    // NaN and infinities print as empty text.
    if (!std::isfinite(value)) return {};
    std::string text = FixedFormat::FloatToFixed(value, decimals);
    // A value that rounds to zero loses its minus sign, so "-0.00" becomes "0.00".
    if (text.rfind("-0", 0) == 0 && text.find_first_not_of("-0.") == std::string::npos)
        text.erase(0, 1);
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) text.erase(0, 1);
    const size_t point = text.find('.');
    std::string whole = text.substr(0, point);
    std::string result;
    for (size_t i = 0; i < whole.size(); ++i) {
        // A no-break space goes before each group of three digits counted from the right. With
        // whole "1234567" (size 7) one goes in before i=1 and i=4, giving "1 234 567", and the
        // fraction follows after a comma, e.g. "1 234 567,89".
        if (i > 0 && (whole.size() - i) % 3 == 0) result += "\u00A0";
        result += whole[i];
    }
    if (point != std::string::npos) result += "," + text.substr(point + 1);
    return negative ? "-" + result : result;
}

std::string ReportFieldText(const TField& field) {
    if (field.IsNull()) return {};
    switch (field.DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftLargeint:
        // Integers print without group separators.
        return std::to_string(field.AsLargeInt());
    case ftFloat:
    case ftCurrency:
        return ReportNumber(field.AsFloat(), 2);
    case ftBoolean:
        // True prints as "Да", and false prints as empty text.
        return field.AsBoolean() ? "Да" : "";
    case ftDate:
    case ftDateTime: {
        const double value = field.AsDateTime();
        TDateTimeParts parts;
        // A zero date, or one that does not decode, prints as empty text.
        if (value == 0 || !TryDecodeDateTime(value, parts)) return {};
        return field.DataType() == ftDate ? FixedFormat::DateToStr(value)
                                          : FixedFormat::DateTimeToStr(value);
    }
    default:
        return TrimRight(field.AsString());
    }
}

mstch::map CommonReportData(TDM& dm, const std::string& orderNumber) {
    mstch::map data;
    data["Date"] = FixedFormat::DateToStr(Today());
    data["OrderNumber"] = orderNumber;
    data["FirmName"] = FieldOf(dm.hdsParams, "FIRM_NAME");
    data["FirmEMail"] = FieldOf(dm.hdsParams, "E_MAIL");
    data["FirmPhones"] = FieldOf(dm.hdsParams, "PHONES");
    data["ClientId"] = FieldOf(dm.hdsClients, "ID");
    data["ClientName"] = FieldOf(dm.hdsClients, "NAME");
    data["ClientAddress"] = FieldOf(dm.hdsClients, "ADDRESS");
    data["ClientPhones"] = FieldOf(dm.hdsClients, "PHONES");
    data["ClientEMail"] = FieldOf(dm.hdsClients, "E_MAIL");
    return data;
}

mstch::array DataSetRows(TDataSet& dataSet, const std::set<std::string>& wanted, mstch::map& data,
                         bool orderedOnly) {
    // The counts and totals are written into data even when the data set is inactive, and then
    // they are all zero.
    mstch::array rows;
    int positions = 0;
    int ordered = 0;
    double quantity = 0;
    double sum = 0;
    if (dataSet.Active()) {
        THourglass hourglass;
        // Any pending edit is settled before the walk moves the cursor, and the cursor position is
        // saved so it can be restored afterwards.
        PostOrCancel(dataSet);
        const TBookmark position = dataSet.GetBookmark();
        TControlsDisabled disabled(dataSet);
        // The fields to copy, found once.
        std::vector<const TField*> fields;
        for (int i = 0; i < dataSet.FieldCount(); ++i)
            if (Wanted(wanted, dataSet.Fields(i).FieldName())) fields.push_back(&dataSet.Fields(i));
        const TField* orderField = dataSet.FindField("ORDER");
        const TField* sumField = dataSet.FindField("SUM");
        const bool wantRowNo = Wanted(wanted, "RowNo");
        try {
            for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
                const double order = orderField ? orderField->AsFloat() : 0;
                // With orderedOnly, rows whose ORDER is 0 are skipped. Without an ORDER field
                // every order counts as 0, so nothing is printed in that mode.
                if (orderedOnly && order == 0) continue;
                ++positions;
                if (order != 0) ++ordered;
                quantity += order;
                if (sumField) sum += sumField->AsFloat();
                mstch::map row;
                // RowNo numbers only the rows that are kept, counting from 1.
                if (wantRowNo) row["RowNo"] = std::to_string(positions);
                for (const TField* field : fields) row[field->FieldName()] = ReportFieldText(*field);
                rows.emplace_back(std::move(row));
            }
        } catch (...) {
            // The cursor goes back to where it was on failure as well as after success.
            dataSet.GotoBookmark(position);
            throw;
        }
        dataSet.GotoBookmark(position);
    }
    data["Positions"] = std::to_string(positions);
    data["OrderedPositions"] = std::to_string(ordered);
    // The quantity total is printed without decimals, and the sum total with two.
    data["TotalQuantity"] = ReportNumber(quantity, 0);
    data["TotalSum"] = ReportNumber(sum, 2);
    return rows;
}

mstch::map OrderReportData(TDM& dm, const std::string& orderNumber,
                           const std::set<std::string>& wanted, bool orderedOnly) {
    mstch::map data = CommonReportData(dm, orderNumber);
    data["frdsOrder"] = DataSetRows(dm.hdsOrder, wanted, data, orderedOnly);
    std::string priceName;
    // The price-list name and comment stay empty when there is no current order.
    if (!dm.CurrentOrder().empty()) priceName = dm.OrderPriceName(dm.CurrentOrder());
    data["PriceName"] = priceName;
    data["PriceComment"] =
        dm.CurrentOrder().empty() ? std::string() : dm.OrderPriceComm(dm.CurrentOrder());
    // The customer's comment, as the comment dialog keeps it beside the order.
    std::string comment;
    if (!dm.CurrentOrder().empty())
        comment = TIniFile(dm.OrderSettingsFile(dm.CurrentOrder())).ReadString("Options", "Comments");
    data["OrderComment"] = comment;
    return data;
}

mstch::map ArchiveReportData(TDM& dm, const std::set<std::string>& wanted) {
    // The archived order's number comes from its header row and takes the place of the open
    // order's number.
    const std::string number = FieldOf(dm.hdsArchivH, "NUMBER");
    mstch::map data = CommonReportData(dm, number);
    mstch::map header;
    // Every header field is copied, whether or not the template uses it.
    if (dm.hdsArchivH.Active() && !dm.hdsArchivH.IsEmpty())
        for (int i = 0; i < dm.hdsArchivH.FieldCount(); ++i) {
            const TField& field = dm.hdsArchivH.Fields(i);
            header[field.FieldName()] = ReportFieldText(field);
        }
    data["ARCHIV_H"] = std::move(header);
    data["frdsArchiv"] = DataSetRows(dm.hdsArchiv, wanted, data);
    return data;
}
