#pragma once
// Helpers that every layer above the engine uses on datasets: the edit-state
// shortcuts, the one-pass aggregates, the filter switch, writing "NAME=VALUE"
// lines into a record and copying same-named fields between records.

#include <string>
#include <string_view>
#include <vector>

#include "engine/data/DataSet.h"

class TDbfDataSet;

// Edit when the dataset browses; Post when it edits or inserts; Cancel when
// it edits or inserts; Post when modified, otherwise Cancel.
void EditIfBrowsing(TDataSet& dataSet);
void PostIfEditing(TDataSet& dataSet);
void CancelIfEditing(TDataSet& dataSet);
void PostOrCancel(TDataSet& dataSet);

// The dataset's controls disabled for the lifetime of the object.
class TControlsDisabled {
public:
    explicit TControlsDisabled(TDataSet& dataSet) : dataSet_(dataSet) {
        dataSet_.DisableControls();
    }
    ~TControlsDisabled() { dataSet_.EnableControls(); }
    TControlsDisabled(const TControlsDisabled&) = delete;
    TControlsDisabled& operator=(const TControlsDisabled&) = delete;

private:
    TDataSet& dataSet_;
};

// Computes, in one pass over the visible records, each expression of the
// list: "COUNT" (the number of records) or "SUM(" field ")" (the sum of a
// numeric field). The hourglass is shown, the controls are disabled and the
// current record is back afterwards. Every result is 0 when the dataset is
// closed. An expression of another form raises Exception.
std::vector<double> DataSetAggregates(TDataSet& dataSet,
                                      const std::vector<std::string>& expressions);

// Switches filtering off, sets the expression and switches filtering on again
// when the expression is not empty.
void SetTableFilter(TDbfDataSet& table, const std::string& expression);

// Puts the record into edit state, sets each field named by a "NAME=VALUE"
// line (the name is the text before the first "=", compared ignoring case;
// lines naming no field are ignored) and posts. Values are converted by the
// field's kind: floating-point and money fields as numbers with "." whatever
// the locale, the others the way the field takes typed text (integers as
// decimal digits, logical values from any beginning of "True" or "False",
// dates as "dd.mm.yyyy", text as it stands); an empty value empties the field
// and a value that does not convert leaves the field as it was.
void AssignFieldValues(TDataSet& table, const std::vector<std::string>& lines);

// Sets one field from text the way AssignFieldValues does; false when the
// value did not convert (the field is then unchanged).
bool AssignFieldText(TField& field, std::string_view value);

// Copies the values of the fields that exist in both records, by name, from
// the source's current record into the target, which must be editing or
// inserting; with names (";"-separated) only those. Nothing is posted.
void CopyFieldValues(const TDataSet& source, TDataSet& target, const std::string& names = {});
