#pragma once
// Helpers of the TDbfDataSet tests: a folder per test, copies of the fixture
// tables, small tables made from field specifications and rows, and the
// message an action raises.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "engine/data/CreateDbfDataSet.h"
#include "engine/data/DbfDataSet.h"
#include "engine/table/DbfRecordFile.h"
#include "engine/text/DbfText.h"
#include "engine/base/Exception.h"

class DbfDataSetTestBase : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        dir_ = std::filesystem::temp_directory_path() /
               ("dbfds_" + std::to_string(::getpid()) + "_" + name);
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    std::string Folder() const { return dir_.string(); }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    // Copies tests/data/<relative> into the folder (keeping the file name).
    std::string CopyFixture(const std::string& relative) {
        const std::filesystem::path source = std::filesystem::path(MIRVAK_TEST_DATA) / relative;
        const std::filesystem::path target = dir_ / source.filename();
        std::filesystem::copy_file(source, target,
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::permissions(
            target, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
            std::filesystem::perm_options::add);
        return target.string();
    }

    // The price fixture with its structural index: price_small.dbf/.cdx.
    void CopyPriceSmall() {
        CopyFixture("dbf/price_small.dbf");
        CopyFixture("cdx/price_small.cdx");
    }

    // Creates a FoxPro 2 table with the fields and appends the rows, given
    // as NAME=VALUE texts (UTF-8; stored in OEM when translate). Rows whose
    // first entry is "*" are marked deleted.
    void MakeTable(const std::string& name, const std::vector<std::string>& fields,
                   const std::vector<std::vector<std::string>>& rows, bool translate = true) {
        TCreateDbfDataSet create;
        create.DBFType = TDbfTypes::FoxPro2;
        create.AutoOverwrite = true;
        create.CreateFields = fields;
        create.BuildTableFile(Path(name));
        TDbfRecordFile file;
        file.Open(Path(name), false, true);
        for (const auto& row : rows) {
            file.BlankRecord();
            bool deleted = false;
            for (const std::string& pair : row) {
                if (pair == "*") {
                    deleted = true;
                    continue;
                }
                const size_t eq = pair.find('=');
                const int index = file.FindField(pair.substr(0, eq));
                const std::string value = pair.substr(eq + 1);
                const char type = file.Field(index).type;
                file.Current().PutFormatted(
                    index, type == 'C' || type == 'M' ? Utf8ToStored(value, translate) : value);
            }
            file.Append();
            if (deleted) file.MarkDeleted();
        }
        file.Close();
    }

    // Opens a dataset on a table of the folder.
    void OpenOn(TDbfDataSet& ds, const std::string& table,
                const std::vector<std::string>& indexFiles = {}, const std::string& tag = "") {
        ds.SetDatabaseName(Folder());
        ds.SetTableName(table);
        ds.SetIndexFiles(indexFiles);
        ds.SetIndexName(tag);
        ds.Open();
    }

    static std::string ReadBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::filesystem::path dir_;
};

// The message of the exception (of any Exception class) action raises; ""
// when none.
inline std::string MessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Exception& e) {
        return e.what();
    }
    return "";
}

// The record numbers of the visible records in the dataset's order.
inline std::vector<int> VisibleRecNos(TDbfDataSet& ds) {
    std::vector<int> out;
    for (ds.First(); !ds.Eof(); ds.Next()) out.push_back(ds.RecNo());
    return out;
}

// A field's value as text for each visible record.
inline std::vector<std::string> Column(TDbfDataSet& ds, const std::string& field) {
    std::vector<std::string> out;
    for (ds.First(); !ds.Eof(); ds.Next()) out.push_back(ds.FieldByName(field).AsString());
    return out;
}
