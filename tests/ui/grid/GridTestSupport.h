#pragma once
// A small price-like table for the grid tests: ID, NAME, COUNTRY and an
// integer ORDER column, with a NAME tag on UPPER(NAME), made with the engine
// in a folder of its own, opened through a data source, and a window holding
// a search grid bound to it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/ScriptedPort.h"
#include "engine/data/CreateDbfDataSet.h"
#include "engine/data/DataSource.h"
#include "engine/data/DbfDataSet.h"
#include "tests/ui/grid/GridTestForm.h"
#include "ui/grid/DataSetTableModel.h"
#include "ui/grid/SearchDBGrid.h"

struct TGridRow {
    int id;
    const char* name;
    const char* country;
    int order;
};

// The rows of the usual fixture, in physical order (NAME order differs).
inline std::vector<TGridRow> DefaultGridRows() {
    return {
        {1, "Вода минеральная", "Россия", 0},
        {2, "Abba cola", "Швеция", 0},
        {3, "Абрикос сушёный", "Турция", 4},
        {4, "ABC печенье", "Россия", 0},
        {5, "Бублики", "Россия", 0},
        {6, "Abacus счёты", "Китай", 47},
        {7, "Груша", "Турция", 0},
        {8, "Zebra мыло", "Китай", 0},
    };
}

class GridTestBase : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        dir_ = std::filesystem::temp_directory_path() /
               ("gridtest_" + std::to_string(::getpid()) + "_" + name);
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        scope_ = std::make_unique<TUserInterfaceScope>(port_);
    }

    void TearDown() override {
        form_.reset();
        source_.reset();
        dataSet_.reset();
        scope_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    std::filesystem::path Folder() const { return dir_; }

    // Makes PRICE.DBF with the rows and a NAME tag, and opens it in NAME order.
    void OpenTable(const std::vector<TGridRow>& rows = DefaultGridRows(),
                   const std::string& tag = "NAME") {
        dataSet_ = std::make_unique<TDbfDataSet>();
        dataSet_->SetDatabaseName(dir_.string());
        dataSet_->SetTableName("PRICE.DBF");
        TCreateDbfDataSet create;
        create.AutoOverwrite = true;
        create.CreateFields = {"ID;N;6;0", "NAME;C;40;0", "COUNTRY;C;20;0", "ORDER;N;6;0"};
        create.DBFType = TDbfTypes::FoxPro2;
        create.DBFTable = dataSet_.get();
        create.BuildTable();
        for (const TGridRow& row : rows) {
            dataSet_->Append();
            dataSet_->FieldByName("ID").SetAsInteger(row.id);
            dataSet_->FieldByName("NAME").SetAsString(row.name);
            dataSet_->FieldByName("COUNTRY").SetAsString(row.country);
            dataSet_->FieldByName("ORDER").SetAsInteger(row.order);
            dataSet_->Post();
        }
        dataSet_->AddIndexTag("PRICE.CDX", "NAME", false, true, "", "UPPER(NAME)");
        dataSet_->SetIndexName(tag);
        dataSet_->First();
        source_ = std::make_unique<TDataSource>(dataSet_.get());
    }

    // A shown window with the grid filling it, bound to the table, with the
    // ID, NAME, COUNTRY and ORDER columns.
    TSearchDBGrid& MakeGrid(bool declared = true) {
        form_ = std::make_unique<TGridTestForm>();
        form_->resize(600, 400);
        auto* layout = new QVBoxLayout(form_.get());
        grid_ = new TSearchDBGrid(form_.get());
        grid_->setObjectName("Grid");
        layout->addWidget(grid_);
        if (declared) {
            grid_->SetColumns({
                {"ID", "Код", 50},
                {"NAME", "Наименование", 230},
                {"COUNTRY", "Страна", 123},
                {"ORDER", "Заказ", 55},
            });
        }
        grid_->SetDataSource(source_.get());
        grid_->SetRowSelect(true);
        grid_->SetAlwaysShowSelection(true);
        grid_->SetInputColumnName("ORDER");
        grid_->SetFindColumnName("NAME");
        grid_->OnBeep = [this] { ++beeps_; };
        form_->show();
        form_->activateWindow();
        grid_->setFocus();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
        QApplication::processEvents();
        return *grid_;
    }

    TDbfDataSet& Data() { return *dataSet_; }
    static std::string Text(const QVariant& value) { return value.toString().toStdString(); }
    std::string Cell(int row, int column) {
        return Text(grid_->model()->index(row, column).data());
    }
    std::string CurrentName() { return dataSet_->FieldByName("NAME").AsString(); }
    int CurrentOrder() { return dataSet_->FieldByName("ORDER").AsInteger(); }

    // Sends keys one by one (a table view takes only the first of a
    // keyClicks sequence).
    void Type(const QString& text) {
        for (QChar c : text) QTest::keyClick(grid_, c.toLatin1() != 0 ? c.toLatin1() : 'a');
    }
    void TypeText(const QString& text) {
        for (QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(grid_, &press);
        }
    }

    std::filesystem::path dir_;
    TScriptedPort port_;
    std::unique_ptr<TUserInterfaceScope> scope_;
    std::unique_ptr<TDbfDataSet> dataSet_;
    std::unique_ptr<TDataSource> source_;
    std::unique_ptr<TGridTestForm> form_;
    TSearchDBGrid* grid_ = nullptr;
    int beeps_ = 0;
};
