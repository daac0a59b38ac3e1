// Figures of the main window on a 200 000-row demo price list: from the start
// to the first painted grid, and the memory of the running program. Runs only
// when MIRVAK_MEASURE is set (MIRVAK_MEASURE_ROWS changes the size); prints
// the figures, checks nothing against a clock: the start, the keystrokes
// (typed digit, mask letter, Page Down) from the key event to the repaint.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <vector>

#include <QAction>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>

#include "store/DModule.h"
#include "store/Installation.h"
#include "tests/store/StoreTestSupport.h"
#include "tests/ui/main/MainWindowFixture.h"
#include "ui/grid/SearchDBGrid.h"
#include "ui/main/StatusPanels.h"

namespace {

// "VmRSS" or "VmHWM" of a process in MiB (self: "self").
double MemoryMiB(const std::string& pid, const std::string& key) {
    std::ifstream status("/proc/" + pid + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key + ":", 0) == 0) return std::stod(line.substr(key.size() + 1)) / 1024.0;
    return 0;
}

class TPaintWatch : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && armed && painted < 0) painted = clock.elapsed();
        return QObject::eventFilter(watched, event);
    }
    QElapsedTimer clock;
    bool armed = false;
    qint64 painted = -1;
};

int Rows() {
    const int rows = qEnvironmentVariableIntValue("MIRVAK_MEASURE_ROWS");
    return rows > 0 ? rows : 200000;
}

}  // namespace

TEST(MainWindowMeasure, StartToFirstPaintedGridAndMemory) {
    if (qEnvironmentVariableIsEmpty("MIRVAK_MEASURE")) GTEST_SKIP() << "MIRVAK_MEASURE is not set";
    TStoreFolder folder;
    MakeInstallation(folder.Path(), DemoInstallation(Rows()));
    TScriptedPort port;
    TUserInterfaceScope scope(port);
    const double rssBefore = MemoryMiB("self", "VmRSS");

    TPaintWatch watch;
    watch.clock.start();
    TDM dm(folder.Path());
    const qint64 dataModule = watch.clock.elapsed();
    TMainForm::TOptions options;
    TMainForm form(dm, options);
    form.Grid()->viewport()->installEventFilter(&watch);
    port.Answer(MsgBox::IdOk);  // the new order of the day
    form.show();
    const qint64 shown = watch.clock.elapsed();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Activated() && dm.hdsOrder.Active(); }, 120000));
    const qint64 orderOpen = watch.clock.elapsed();
    watch.armed = true;
    form.Grid()->viewport()->update();
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch.painted >= 0; }, 10000));
    std::printf("rows %d: data module %lld ms, window shown %lld ms, new order open %lld ms, "
                "grid painted %lld ms\n",
                dm.RecordCountTotal(), static_cast<long long>(dataModule), static_cast<long long>(shown),
                static_cast<long long>(orderOpen), static_cast<long long>(watch.painted));
    std::printf("memory of the test process: %.1f MiB resident (%.1f before), peak %.1f MiB\n",
                MemoryMiB("self", "VmRSS"), rssBefore, MemoryMiB("self", "VmHWM"));
}

TEST(MainWindowMeasure, RunningProgram) {
    if (qEnvironmentVariableIsEmpty("MIRVAK_MEASURE")) GTEST_SKIP() << "MIRVAK_MEASURE is not set";
    const QString program = QStringLiteral(MIRVAK_BINARY_DIR "/app/mirvak");
    if (!QFileInfo::exists(program)) GTEST_SKIP() << "the program is not built";
    TStoreFolder folder;
    MakeInstallation(folder.Path(), DemoInstallation(Rows()));
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    QElapsedTimer clock;
    clock.start();
    // The picture mode answers the start's question (a new order), paints
    // the window, saves it and ends: the whole start of a day.
    const QString shot = QString::fromStdString((folder.Path() / "shot.png").string());
    process.start(program, {QStringLiteral("--data-dir"), QString::fromStdString(folder.Path().string()),
                            QStringLiteral("--screenshot"), shot});
    ASSERT_TRUE(process.waitForStarted(5000));
    const std::string pid = std::to_string(process.processId());
    double rss = 0, peak = 0;
    while (!process.waitForFinished(50)) {
        rss = std::max(rss, MemoryMiB(pid, "VmRSS"));
        peak = std::max(peak, MemoryMiB(pid, "VmHWM"));
        ASSERT_LT(clock.elapsed(), 180000);
    }
    EXPECT_EQ(process.exitCode(), 0);
    std::printf("mirvak on %d rows: start to saved picture and exit %lld ms (1.2 s of it the "
                "picture mode's settling), resident at most %.1f MiB, peak %.1f MiB\n",
                Rows(), static_cast<long long>(clock.elapsed()), rss, peak);
}

namespace {

// Median and 99th percentile of times in milliseconds.
void PrintTimes(const char* what, std::vector<double> times) {
    std::sort(times.begin(), times.end());
    const auto at = [&](double q) { return times[static_cast<size_t>(q * (times.size() - 1))]; };
    std::printf("%s: %zu events, median %.2f ms, p99 %.2f ms, max %.2f ms\n", what, times.size(),
                at(0.5), at(0.99), times.back());
}

}  // namespace

// From the key event to the repainted grid and status bar, in the real window:
// a typed digit (posted at once), a mask letter (the rows filtered anew), Page
// Down through the list.
TEST(MainWindowMeasure, KeystrokesToRepaintedWindow) {
    if (qEnvironmentVariableIsEmpty("MIRVAK_MEASURE")) GTEST_SKIP() << "MIRVAK_MEASURE is not set";
    TStoreFolder folder;
    MakeInstallation(folder.Path(), DemoInstallation(Rows()));
    TScriptedPort port;
    TUserInterfaceScope scope(port);
    TDM dm(folder.Path());
    TMainForm::TOptions options;
    TMainForm form(dm, options);
    port.Answer(MsgBox::IdOk);  // the new order of the day
    form.resize(1100, 700);
    form.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Activated() && dm.hdsOrder.Active(); }, 120000));
    QCoreApplication::processEvents();
    TSearchDBGrid* grid = form.Grid();
    QWidget* status = form.Status();
    const auto repaint = [&] {
        grid->viewport()->repaint();
        status->repaint();
    };
    QElapsedTimer clock;

    // Digits: 1 then Backspace on one row, then the next row.
    grid->setFocus();
    std::vector<double> digits;
    for (int i = 0; i < 300; ++i) {
        for (Qt::Key key : {Qt::Key_1, Qt::Key_Backspace}) {
            clock.start();
            QTest::keyClick(grid, key);
            repaint();
            digits.push_back(clock.nsecsElapsed() / 1e6);
        }
        QTest::keyClick(grid, Qt::Key_Down);
    }
    PrintTimes("typed digit to repainted row and status bar", digits);

    // Mask letters: "ва" typed and taken back, over and over.
    QLineEdit* mask = form.findChild<QLineEdit*>(QStringLiteral("edtFilterMask"));
    ASSERT_NE(mask, nullptr);
    mask->setFocus();
    std::vector<double> letters;
    for (int i = 0; i < 40; ++i) {
        for (const QString& text : {QStringLiteral("в"), QStringLiteral("а")}) {
            clock.start();
            QTest::sendKeyEvent(QTest::Click, mask, Qt::Key_unknown, text, Qt::NoModifier);
            repaint();
            letters.push_back(clock.nsecsElapsed() / 1e6);
        }
        for (int k = 0; k < 2; ++k) {
            clock.start();
            QTest::keyClick(mask, Qt::Key_Backspace);
            repaint();
            letters.push_back(clock.nsecsElapsed() / 1e6);
        }
    }
    PrintTimes("mask letter to repainted filtered grid", letters);

    // Page Down from the top, 3000 pages (the whole list at 200 000 rows is
    // about 7 000).
    QTest::keyClick(mask, Qt::Key_Escape);
    form.Action("actFilterAll")->trigger();
    QCoreApplication::processEvents();
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
    std::vector<double> pages;
    for (int i = 0; i < 3000; ++i) {
        clock.start();
        QTest::keyClick(grid, Qt::Key_PageDown);
        repaint();
        pages.push_back(clock.nsecsElapsed() / 1e6);
    }
    PrintTimes("Page Down to repainted grid", pages);
    EXPECT_TRUE(port.Boxes().size() <= 1u) << port.Boxes().back().text;
}
