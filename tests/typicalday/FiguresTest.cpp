// The figures of the program as a person meets it, measured from the input
// event to the painted frame with the user-level harness on a demo folder of
// 200 000 price rows: the start to the first typed quantity accepted, a
// digit typed into the grid to its repaint, a letter of the name mask to the
// repainted grid. Opt-in (MIRVAK_FIGURES=1): it takes a minute and is a
// measurement, not a check of behaviour; the limits are asserted all the same.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <chrono>
#include <cstdio>

#include "tests/typicalday/DaySupport.h"
#include "tests/userlevel/FrameClock.h"
#include "tests/userlevel/UserLevel.h"
#include "ui/main/MainForm.h"
#include "ui/main/ProgramRun.h"

namespace fs = std::filesystem;
using namespace typical_day;
using namespace userlevel;

TEST(UserLevelFigures, StartKeystrokeAndMaskOnALargePriceList) {
    if (qEnvironmentVariableIsEmpty("MIRVAK_FIGURES")) GTEST_SKIP() << "MIRVAK_FIGURES not set";
    const int rows = qEnvironmentVariableIntValue("MIRVAK_FIGURES_ROWS") > 0
                         ? qEnvironmentVariableIntValue("MIRVAK_FIGURES_ROWS")
                         : 200000;
    const fs::path data = fs::path(MIRVAK_BINARY_DIR) / "figures-run" / std::to_string(rows);
    if (!fs::exists(data / "price.dbf")) {
        fs::remove_all(data);
        ASSERT_EQ(Shell(Quoted(MIRVAK_INIT) + " --demo --rows " + std::to_string(rows) + " " + Quoted(data) +
                        " >/dev/null"),
                  0);
    }
    // Today's price list: no freshness question.
    fs::last_write_time(data / "price.dbf", fs::file_time_type::clock::now());
    for (const auto& entry : fs::directory_iterator(data / "orders")) fs::remove(entry.path());

    TShots shots(fs::path(MIRVAK_BINARY_DIR) / "figures");
    TModalAnswers answers(shots);
    answers.ExpectBox("new-order-question", QStringLiteral("Начать новый заказ ?"), QStringLiteral("OK"));
    double startMs = -1, keyP99 = -1, keyP50 = -1, maskP99 = -1, maskP50 = -1;
    size_t keySamples = 0, maskSamples = 0;
    bool clicked = false;
    const auto started = std::chrono::steady_clock::now();
    TProgramHooks hooks;
    hooks.onShown = [&](TMainForm& window, TDM&) {
        // 1. Start to a typed quantity accepted.
        QAbstractItemView* grid = nullptr;
        ASSERT_TRUE(WaitFor(
            [&] {
                grid = VisibleView(&window, QStringLiteral("Grid"));
                return answers.Done() && grid && window.windowTitle().contains(QStringLiteral("Заказ №"));
            },
            60000))
            << "no order opened";
        // The keys should be the grid's at once; where they are not, a person
        // clicks into it first (and the figure says so).
        WaitFor([&] { return KeyTarget() == grid; }, 500);
        if (KeyTarget() != grid) {
            ADD_FAILURE() << "the grid did not get the keys when the order opened; they go to "
                          << Describe(KeyTarget());
            clicked = ClickCell(grid, 0, ColumnByTitle(grid, QStringLiteral("Наименование")));
        }
        Type(QStringLiteral("5"));
        ASSERT_TRUE(WaitFor([&] { return CellText(grid, QStringLiteral("Заказ")) == QStringLiteral("5"); }, 10000));
        startMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();

        // 2. A key to its repaint: Backspace takes the digit back, a digit
        // writes it (on one row, so that no box rule stops the cursor).
        TFrameClock keys(grid->viewport());
        for (int i = 0; i < 100; ++i) {
            keys.Measure([] { Press(Qt::Key_Backspace); });
            keys.Measure([] { Type(QStringLiteral("1")); });
        }
        Press(Qt::Key_Backspace);
        keyP99 = keys.Percentile(99);
        keyP50 = keys.Percentile(50);
        keySamples = keys.Samples().size();

        // 3. A letter of the name mask to the repainted grid.
        Press(Qt::Key_F, Qt::ControlModifier);
        ASSERT_EQ(KeyTarget()->objectName(), QStringLiteral("edtFilterMask"));
        TFrameClock mask(grid->viewport());
        // The first letter, then a second one and Backspace in turn (an
        // empty mask would filter nothing).
        mask.Measure([] { Type(QStringLiteral("с")); });
        const QString seconds = QStringLiteral("аеиоуы");
        for (int i = 0; i < 60; ++i) {
            const QChar letter = seconds[i % seconds.size()];
            mask.Measure([letter] { Type(QString(letter)); });
            mask.Measure([] { Press(Qt::Key_Backspace); });
        }
        maskP99 = mask.Percentile(99);
        maskP50 = mask.Percentile(50);
        maskSamples = mask.Samples().size();
        answers.ExpectBox("close-question", QStringLiteral("Заказ не отправлен. Сохранить ?"), QStringLiteral("Нет"));
        QTimer::singleShot(0, &window, [] { Press(Qt::Key_F4, Qt::AltModifier); });
    };
    const QStringList arguments{QApplication::applicationFilePath(), "--data-dir",
                                QString::fromStdString(data.string())};
    EXPECT_EQ(RunProgram(*qApp, arguments, hooks), 0);
    for (const std::string& failure : answers.Failures()) ADD_FAILURE() << failure;
    std::printf("figures on %d rows: start to a typed quantity %.0f ms%s; keystroke to repaint p50 %.1f ms, p99 %.1f ms "
                "(%zu samples); mask letter to repaint p50 %.1f ms, p99 %.1f ms (%zu samples)\n",
                rows, startMs, clicked ? " (after a click into the grid)" : "", keyP50, keyP99, keySamples, maskP50, maskP99, maskSamples);
    EXPECT_GT(keySamples, 150u);
    EXPECT_LE(keyP99, 16.0);
    EXPECT_LE(maskP99, 50.0);
}
