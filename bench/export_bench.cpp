// Export and printing of a large price list through the windows' functions,
// on a demo data folder whose price list has 200 000 rows, opened as an
// order of the first client (all rows shown):
//
//   BM_ExportXlsx        ExportToExcel of every row, seven grid columns.
//   BM_ExportDbf         ExportToDbf of every row (the table's copy, zapped
//                        and filled through the engine).
//   BM_PriceReport/N     the default price-list template rendered for a price
//                        list of N rows and saved as PDF: the data gathered
//                        from the order table, Mustache, the text layout and
//                        the PDF pages. Reports above 5 000 rows ask before
//                        they are prepared; N shows how the time grows.
//
// Run: build/default/bench/export_bench (QT_QPA_PLATFORM=offscreen is set).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/ScriptedPort.h"
#include "common/UserInterfacePort.h"
#include "store/DModule.h"
#include "store/Installation.h"
#include "ui/export/ExportDbf.h"
#include "ui/export/ExportXlsx.h"
#include "ui/report/ReportData.h"
#include "ui/report/ReportDocument.h"
#include "ui/report/ReportTemplate.h"

namespace fs = std::filesystem;

namespace {

class TBenchFolder {
public:
    explicit TBenchFolder(int rows) {
        path_ = fs::temp_directory_path() /
                ("mirvak-export-bench-" + std::to_string(::getpid()) + "-" + std::to_string(rows));
        TInstallationOptions options;
        options.demo = true;
        options.rows = rows;
        MakeInstallation(path_, options);
        fs::create_directories(path_ / "export");
        dm_ = std::make_unique<TDM>(path_);
        dm_->NewOrder(false);
        dm_->SetFilter(0, "");
    }
    ~TBenchFolder() {
        dm_.reset();
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& Path() const { return path_; }
    TDM& DM() { return *dm_; }

private:
    fs::path path_;
    std::unique_ptr<TDM> dm_;
};

TScriptedPort& Port() {
    static TScriptedPort port;
    return port;
}

TBenchFolder& Folder(int rows) {
    static std::map<int, std::unique_ptr<TBenchFolder>> folders;
    auto& folder = folders[rows];
    if (!folder) folder = std::make_unique<TBenchFolder>(rows);
    return *folder;
}

const std::vector<TExportColumn> kColumns{
    {"ID", "Код", 90},      {"ARTICLE", "Артикул", 90}, {"NAME", "Наименование", 300},
    {"ORDER", "Заказ", 50}, {"PRICE_FOR", "Цена", 80},  {"COUNTRY", "Страна", 100},
    {"BOX", "Упаковка", 60},
};

void BM_ExportXlsx(benchmark::State& state) {
    TBenchFolder& folder = Folder(200000);
    const fs::path file = folder.Path() / "export" / "price.xlsx";
    int rows = 0;
    for (auto _ : state) rows = ExportToExcel(folder.DM().hdsOrder, kColumns, file, "");
    state.counters["rows"] = rows;
    state.counters["MB"] = static_cast<double>(fs::file_size(file)) / 1e6;
}

void BM_ExportDbf(benchmark::State& state) {
    TBenchFolder& folder = Folder(200000);
    const fs::path file = folder.Path() / "export" / "price.dbf";
    int rows = 0;
    for (auto _ : state) rows = ExportToDbf(folder.DM().hdsOrder, file, "");
    state.counters["rows"] = rows;
    state.counters["MB"] = static_cast<double>(fs::file_size(file)) / 1e6;
}

void BM_PriceReport(benchmark::State& state) {
    TBenchFolder& folder = Folder(static_cast<int>(state.range(0)));
    TDM& dm = folder.DM();
    const TReportTemplate price = LoadReportTemplate(dm.DataFile("Price.frf"));
    const fs::path file = folder.Path() / "export" / "price.pdf";
    int pages = 0;
    for (auto _ : state) {
        TReportDocument report(price, OrderReportData(dm, dm.CurrentOrder(), price.tags));
        report.Save(file);
        pages = report.PageCount();
    }
    state.counters["pages"] = pages;
    state.counters["MB"] = static_cast<double>(fs::file_size(file)) / 1e6;
}

}  // namespace

BENCHMARK(BM_ExportXlsx)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportDbf)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PriceReport)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TUserInterfaceScope scope(Port());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
