// The search grid on the 200 000-row price table (bench/data/WORKLOADS.md),
// on the offscreen platform: the time from the key event to the repainted
// grid, as the user waits for it.
//
//   BM_GridPageDown   Page Down (the dataset jumps a screenful, the view
//                     reads the new rows), then a synchronous repaint.
//   BM_GridArrowDown  Down arrow (Next), then a repaint.
//   BM_GridTypeDigit  a digit into the ORDER input column (edit, post with
//                     the NAME and ORDER tags open, the row re-read), then a
//                     repaint; five digits per row, then the next row.
//
// The grid shows eleven columns with two calculated ones (the client price
// ROUND(PRICE*1.1,2) and the sum), the NAME tag is active, and a
// cell-parameter hook reads the row's NEW flag, as the main window does.
// Manual time per step; median and 99th percentile as counters (microseconds),
// of the wall time and of the thread's CPU time (the machine may be shared).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/BenchTables.h"
#include "engine/data/DataSource.h"
#include "engine/data/DbfDataSet.h"
#include "engine/expr/ExpHandler.h"
#include "store/UDFRound.h"
#include "ui/grid/SearchDBGrid.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRows = 200000;

fs::path IndexedTable() {
    static const fs::path table = [] {
        const fs::path path = FreshCopyOfPriceTable(kRows, "grid_bench.dbf");
        const fs::path cdx = fs::path(path).replace_extension(".cdx");
        fs::remove(cdx);
        TDbfDataSet ds;
        ds.SetDatabaseName(path.parent_path().string());
        ds.SetTableName(path.filename().string());
        ds.SetExclusive(true);
        ds.Open();
        ds.AddIndexTag(cdx.filename().string(), "NAME", false, true, "", "UPPER(NAME)");
        ds.AddIndexTag(cdx.filename().string(), "ORDER", false, true, "ORDER>0", "ORDER");
        ds.Close();
        return path;
    }();
    return table;
}

// The price grid of the main window over the order table.
class TGridSession {
public:
    TGridSession() {
        RegisterUDFRound();
        TField& price = ds_.CreateField("PRICE_FOR", ftFloat, 0, fkCalculated);
        TField& sum = ds_.CreateField("SUM", ftFloat, 0, fkCalculated);
        ds_.OnCalcFields = [this, &price, &sum](TDataSet& d) {
            if (!formula_) return;
            price.SetAsFloat(formula_->EvaluateNumber());
            sum.SetAsFloat(price.AsFloat() * d.FieldByName("ORDER").AsFloat());
        };
        ds_.AfterOpen = [this](TDataSet& d) {
            formula_ = std::make_unique<TExpHandler>(&static_cast<TDbfDataSet&>(d).ExpressionLink(),
                                                     "ROUND(PRICE*1.1,2)");
        };
        const fs::path table = IndexedTable();
        ds_.SetDatabaseName(table.parent_path().string());
        ds_.SetTableName(table.filename().string());
        ds_.SetIndexFiles({fs::path(table).replace_extension(".cdx").filename().string()});
        ds_.SetIndexName("NAME");
        ds_.Open();
        ds_.Refresh();  // the formula exists now: the first record's price too

        window_.resize(1000, 700);
        grid_ = new TSearchDBGrid(&window_);
        grid_->setObjectName("Grid");
        grid_->setGeometry(0, 0, 1000, 700);
        grid_->SetColumns({
            {"ID", "Код", 80},
            {"ARTICLE", "Артикул", 100},
            {"NAME", "Наименование", 230},
            {"COUNTRY", "Страна производитель", 123},
            {"BOX", "Упаковка", 56},
            {"REST", "Остаток", 57},
            {"PRICE_FOR", "Цена", 65},
            {"ORDER", "Заказ", 55},
            {"SUM", "Сумма", 65},
            {"IMAGE", "Фото", 33},
        });
        grid_->SetDataSource(&source_);
        grid_->SetRowSelect(true);
        grid_->SetAlwaysShowSelection(true);
        grid_->SetIndicator(true);
        grid_->SetInputColumnName("ORDER");
        grid_->SetFindColumnName("NAME");
        grid_->OnCanInput = [](TSearchDBGrid&, int value, bool& can) { can = value <= 999999; };
        TField* isNew = ds_.FindField("NEW");
        grid_->OnGetCellParams = [isNew](TSearchDBGrid&, TField*, TCellParams& params) {
            if (isNew != nullptr && isNew->AsBoolean()) params.textColor = QColor(0, 128, 0);
        };
        window_.show();
        grid_->setFocus();
        QApplication::processEvents();
        grid_->viewport()->repaint();
    }

    TDbfDataSet& DataSet() { return ds_; }
    TSearchDBGrid& Grid() { return *grid_; }

    // Key to painted grid, in microseconds of wall time; cpuUs gets the
    // thread's CPU time.
    double TimedKey(Qt::Key key, double& cpuUs) {
        const double cpuStart = ThreadCpuUs();
        const auto start = std::chrono::steady_clock::now();
        QTest::keyClick(grid_, key);
        grid_->viewport()->repaint();
        const auto end = std::chrono::steady_clock::now();
        cpuUs = ThreadCpuUs() - cpuStart;
        return std::chrono::duration<double, std::micro>(end - start).count();
    }

    static double ThreadCpuUs() {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
    }

private:
    TDbfDataSet ds_;
    TDataSource source_{&ds_};
    std::unique_ptr<TExpHandler> formula_;
    QWidget window_;
    TSearchDBGrid* grid_ = nullptr;
};

TGridSession& Session() {
    static TGridSession session;
    return session;
}

void Report(benchmark::State& state, std::vector<double>& times, std::vector<double>& cpu) {
    std::sort(times.begin(), times.end());
    std::sort(cpu.begin(), cpu.end());
    if (times.empty()) return;
    const size_t p99 = std::min(times.size() - 1, times.size() * 99 / 100);
    state.counters["median_us"] = times[times.size() / 2];
    state.counters["p99_us"] = times[p99];
    state.counters["cpu_median_us"] = cpu[cpu.size() / 2];
    state.counters["cpu_p99_us"] = cpu[p99];
}

void RunMoves(benchmark::State& state, Qt::Key key) {
    TGridSession& session = Session();
    session.DataSet().First();
    QApplication::processEvents();
    std::vector<double> times;
    std::vector<double> cpu;
    for (auto _ : state) {
        if (session.DataSet().CurrentRow() >= kRows - 100) {
            session.DataSet().First();
            QApplication::processEvents();
            session.Grid().viewport()->repaint();
        }
        double cpuUs = 0;
        const double us = session.TimedKey(key, cpuUs);
        times.push_back(us);
        cpu.push_back(cpuUs);
        state.SetIterationTime(us / 1e6);
        // Events the key left queued (none expected) do not count.
        QApplication::processEvents();
    }
    state.counters["row"] = session.DataSet().CurrentRow();
    Report(state, times, cpu);
}

void BM_GridPageDown(benchmark::State& state) {
    RunMoves(state, Qt::Key_PageDown);
}
BENCHMARK(BM_GridPageDown)->Iterations(2000)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_GridArrowDown(benchmark::State& state) {
    RunMoves(state, Qt::Key_Down);
}
BENCHMARK(BM_GridArrowDown)->Iterations(2000)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_GridTypeDigit(benchmark::State& state) {
    TGridSession& session = Session();
    session.DataSet().First();
    QApplication::processEvents();
    const Qt::Key digits[] = {Qt::Key_1, Qt::Key_2, Qt::Key_5, Qt::Key_0, Qt::Key_3};
    std::vector<double> times;
    std::vector<double> cpu;
    size_t typed = 0;
    for (auto _ : state) {
        if (typed > 0 && typed % 5 == 0) {
            QTest::keyClick(&session.Grid(), Qt::Key_Down);
            session.Grid().viewport()->repaint();
        }
        double cpuUs = 0;
        const double us = session.TimedKey(digits[typed % 5], cpuUs);
        ++typed;
        times.push_back(us);
        cpu.push_back(cpuUs);
        state.SetIterationTime(us / 1e6);
        QApplication::processEvents();
    }
    state.counters["order"] = session.DataSet().FieldByName("ORDER").AsInteger();
    Report(state, times, cpu);
}
BENCHMARK(BM_GridTypeDigit)->Iterations(2000)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
