/*
 * Implements the dataset edit-state shortcuts and the record helpers built on them: aggregates
 * taken by walking every record from First to Eof, the filter switch, text-to-field conversion by
 * field kind, and copying fields matched by name. AssignFieldValues sends each value through
 * AssignFieldText and relies on CancelIfEditing to undo the edit when anything raises.
 * DataSetAggregates checks every expression before it moves the cursor, so a malformed one raises
 * with the position untouched. THourglass and TControlsDisabled act as scoped guards for the
 * length of the walk.
 */
#include "common/DataSetHelpers.h"

#include <cmath>

#include "common/FixedFormat.h"
#include "common/Hourglass.h"
#include "engine/base/Exception.h"
#include "engine/data/DbfDataSet.h"

void EditIfBrowsing(TDataSet& dataSet) {
    if (dataSet.State() == dsBrowse) dataSet.Edit();
}

void PostIfEditing(TDataSet& dataSet) {
    if (dataSet.State() == dsEdit || dataSet.State() == dsInsert) dataSet.Post();
}

void CancelIfEditing(TDataSet& dataSet) {
    if (dataSet.State() == dsEdit || dataSet.State() == dsInsert) dataSet.Cancel();
}

// A record that was put into edit or insert state but never changed is cancelled instead of
// posted; browse state is left alone.
void PostOrCancel(TDataSet& dataSet) {
    if (dataSet.State() != dsEdit && dataSet.State() != dsInsert) return;
    if (dataSet.Modified())
        dataSet.Post();
    else
        dataSet.Cancel();
}

namespace {

// Only ASCII a-z are changed; every other byte is copied as it is.
std::string Upper(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return result;
}

// Strips blanks, tabs and line ends from both sides, so "  SUM( PRICE ) \n" becomes "SUM( PRICE
// )"; all-blank text gives an empty string.
std::string Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

}  // namespace

std::vector<double> DataSetAggregates(TDataSet& dataSet,
                                      const std::vector<std::string>& expressions) {
    // Results start at 0, which is what a closed dataset returns.
    std::vector<double> results(expressions.size(), 0.0);
    // Each expression: nullptr for COUNT, else the summed field.
    std::vector<TField*> fields(expressions.size(), nullptr);
    for (size_t i = 0; i < expressions.size(); ++i) {
        const std::string text = Upper(Trim(expressions[i]));
        if (text == "COUNT") continue;
        // The size test needs at least one character between "SUM(" and ")", so "SUM()" falls
        // through to the exception; for "SUM( PRICE )" (12 characters) substr(4, 7) is " PRICE ",
        // trimmed to "PRICE".
        if (text.size() > 5 && text.compare(0, 4, "SUM(") == 0 && text.back() == ')') {
            // On a closed dataset the field is not looked up, but the expression's form is still
            // checked.
            if (!dataSet.Active()) continue;
            fields[i] = &dataSet.FieldByName(Trim(text.substr(4, text.size() - 5)));
            continue;
        }
        throw Exception("Неверное выражение итога: " + expressions[i]);
    }
    if (!dataSet.Active()) return results;

    THourglass hourglass;
    TControlsDisabled disabled(dataSet);
    // The bookmark is restored on both the normal and the raising path; an empty or no longer
    // valid one leaves the cursor where the walk stopped.
    const TBookmark position = dataSet.GetBookmark();
    try {
        // COUNT adds 1.0 per record, so {"COUNT", "SUM(QTY)"} over records with QTY 2 and 3 gives
        // {2, 5}.
        for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
            for (size_t i = 0; i < fields.size(); ++i)
                results[i] += fields[i] ? fields[i]->AsFloat() : 1.0;
        }
    } catch (...) {
        // The position is restored before rethrowing, and the guards then re-enable the controls
        // and remove the hourglass during unwinding.
        if (!position.empty() && dataSet.BookmarkValid(position)) dataSet.GotoBookmark(position);
        throw;
    }
    if (!position.empty() && dataSet.BookmarkValid(position)) dataSet.GotoBookmark(position);
    return results;
}

void SetTableFilter(TDbfDataSet& table, const std::string& expression) {
    // Filtering goes off before the expression changes, and an empty expression leaves it off, so
    // clearing the expression shows every record.
    table.SetFiltered(false);
    table.SetFilter(expression);
    if (!expression.empty()) table.SetFiltered(true);
}

bool AssignFieldText(TField& field, std::string_view value) {
    try {
        // An empty value clears the field whatever its kind.
        if (value.empty()) {
            field.Clear();
            return true;
        }
        switch (field.DataType()) {
            case ftFloat:
            case ftCurrency: {
                double number = 0;
                // A NaN or infinity that the parser accepts is rejected as well.
                if (!FixedFormat::TryStrToFloat(value, number) || !std::isfinite(number))
                    return false;
                field.SetAsFloat(number);
                return true;
            }
            case ftSmallint:
            case ftInteger:
            case ftLargeint: {
                int64_t number = 0;
                if (!FixedFormat::TryStrToInt(value, number)) return false;
                field.SetAsLargeInt(number);
                return true;
            }
            case ftDate:
            case ftDateTime: {
                TDateTime date = 0;
                if (!FixedFormat::TryStrToDate(value, date)) return false;
                field.SetAsDateTime(date);
                return true;
            }
            // Every other kind, logical fields included, takes the text through SetAsString.
            default:
                field.SetAsString(std::string(value));
                return true;
        }
    } catch (const Exception&) {
        return false;
    }
}

void AssignFieldValues(TDataSet& table, const std::vector<std::string>& lines) {
    table.Edit();
    try {
        for (const std::string& line : lines) {
            // The split is at the first "=", so "NAME = a=b\r\n" sets field NAME to " a=b": the
            // name is trimmed, the value keeps its leading blanks and loses only its trailing CR
            // and LF.
            const size_t equals = line.find('=');
            if (equals == std::string::npos) continue;
            TField* field = table.FindField(Trim(std::string_view(line).substr(0, equals)));
            // Lines naming no field or a calculated field are skipped; AssignFieldText's false
            // result is ignored, so a value that does not convert leaves its field unchanged.
            if (!field || field->Calculated()) continue;
            std::string_view value = std::string_view(line).substr(equals + 1);
            while (!value.empty() && (value.back() == '\r' || value.back() == '\n'))
                value.remove_suffix(1);
            AssignFieldText(*field, value);
        }
        table.Post();
    } catch (...) {
        CancelIfEditing(table);
        throw;
    }
}

void CopyFieldValues(const TDataSet& source, TDataSet& target, const std::string& names) {
    // The names are resolved among the target's fields; an empty list means every field.
    const std::vector<TField*> wanted =
        names.empty() ? std::vector<TField*>{} : target.GetFieldList(names);
    for (int i = 0; i < target.FieldCount(); ++i) {
        TField& field = target.Fields(i);
        // Calculated fields are skipped on both sides, and so is any target field whose name the
        // source lacks.
        if (field.Calculated()) continue;
        if (!names.empty()) {
            bool listed = false;
            // Membership is tested by pointer identity against the resolved list.
            for (const TField* w : wanted) listed = listed || w == &field;
            if (!listed) continue;
        }
        const TField* from = source.FindField(field.FieldName());
        if (!from || from->Calculated()) continue;
        try {
            field.SetValue(from->Value());
        } catch (const Exception&) {
            // A value the target's field cannot take leaves that field as it is.
        }
    }
}
