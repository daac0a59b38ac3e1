#pragma once
// Creating a table from a list of field definitions, one per line of the
// form NAME;T;LEN;DEC. This is the file-creating core of table creation; the
// dataset wraps it (file name from its folder and table name) and opens the
// dataset afterwards.

#include <functional>
#include <string>
#include <vector>

#include "engine/table/DbfBuilder.h"

class TDbfDataSet;

enum class TDbfTypes { Clipper, DBaseIII, DBaseIV, FoxPro2 };

// Parses the lines: trailing blanks and ";" are dropped, then the name runs
// to the first ";", the type is one character followed by ";", the width is
// the integer before the next ";" and the decimals the integer of the next up
// to three characters. An empty list, a malformed line or a repeated name
// (compared upper-cased) raises "Field list is invalid".
std::vector<TDbfFieldDef> ParseCreateFields(const std::vector<std::string>& lines);

class TCreateDbfDataSet {
public:
    std::vector<std::string> CreateFields;
    TDbfTypes DBFType = TDbfTypes::FoxPro2;
    bool AutoOverwrite = false;
    // Asked "Table exists.  Do you want to overwrite?" when the file exists
    // and AutoOverwrite is false; true means OK. Unset: the answer is Cancel.
    std::function<bool(const std::string& question)> ConfirmOverwrite;

    // Creates the table file (".DBF" added when fileName has no extension)
    // and its memo file. Returns false when the overwrite was declined.
    bool BuildTableFile(const std::string& fileName) const;

    // The dataset whose folder (DatabaseName) and TableName name the file;
    // it is opened after creation.
    TDbfDataSet* DBFTable = nullptr;
    // "A table is not assigned to this object" without DBFTable, "Cannot
    // perform this operation on an open table" when it is open; true when
    // the file was created and the dataset opened, false when the overwrite
    // question was answered Cancel. (DbfDataSetCreate.cpp)
    bool BuildTable();
};
