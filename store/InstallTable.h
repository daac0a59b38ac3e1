#pragma once
// One table of a new installation: made empty from its field list (its old
// table, memo and index files removed first), enciphered when a key is given,
// open for filling through a dataset of its own, and given its index tags by
// Finish.

#include <filesystem>
#include <string>
#include <vector>

#include "engine/data/DbfDataSet.h"

struct TLocalTable;

// Makes an empty table file (FoxPro 2; a memo file when there are memo
// fields), enciphered with key when it is not empty. Existing files of the
// same name, with its memo and index, are replaced.
void CreateInstallTable(const std::filesystem::path& file, const std::vector<std::string>& fields,
                        const std::string& key);

class TInstallTable {
public:
    TInstallTable(const std::filesystem::path& dir, const TLocalTable& local,
                  const std::vector<std::string>& fields, const std::string& key);
    TDbfDataSet& DataSet() { return dataSet_; }
    // Makes the table's index tags and closes it.
    void Finish();

private:
    const TLocalTable& local_;
    TDbfDataSet dataSet_;
};
