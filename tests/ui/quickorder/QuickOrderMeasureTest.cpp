// Figures of the quick-order window on a 200 000-row demo order with a list
// naming every row: the paste into the list box, the preview (reading the
// text, matching it, showing the table) and the write. Runs only when
// MIRVAK_MEASURE is set (MIRVAK_MEASURE_ROWS changes the size); prints the
// figures (wall-clock and, for the preview, processor time, which a busy
// machine does not stretch), checks nothing against a clock.
#include <gtest/gtest.h>

#include <ctime>

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QTableView>

#include "store/DModule.h"
#include "store/QuickOrder.h"
#include "tests/ui/main/MainWindowFixture.h"
#include "tests/ui/quickorder/QuickOrderTestSupport.h"

namespace {

int Rows() {
    const int rows = qEnvironmentVariableIntValue("MIRVAK_MEASURE_ROWS");
    return rows > 0 ? rows : 200000;
}

}  // namespace

TEST(QuickOrderMeasure, PreviewOfAListNamingEveryRow) {
    if (qEnvironmentVariableIsEmpty("MIRVAK_MEASURE")) GTEST_SKIP() << "MIRVAK_MEASURE is not set";
    TMainWindowFixture f(Rows());
    f.Port().Answer(MsgBox::IdOk);
    TMainForm& window = f.Open();
    TDM& dm = f.DM();
    std::string list;
    int lines = 0;
    dm.hdsOrder.DisableControls();  // the grid need not follow the walk
    for (dm.hdsOrder.First(); !dm.hdsOrder.Eof(); dm.hdsOrder.Next(), ++lines) {
        list += quick_test::Trimmed(dm.hdsOrder.FieldByName("ID").AsString());
        list += '\t';
        list += std::to_string(std::max(1, dm.hdsOrder.FieldByName("BOX").AsInteger()));
        list += '\n';
    }
    dm.hdsOrder.First();
    dm.hdsOrder.EnableControls();

    TQuickOrderForm form(dm, &window);
    form.show();
    QTest::qWait(50);
    QElapsedTimer clock;
    clock.start();
    // Put in as a file's lines are, then pasted as the user does.
    form.memList->setPlainText(QString::fromStdString(list));
    const qint64 shownText = clock.restart();
    form.memList->clear();
    QGuiApplication::clipboard()->setText(QString::fromStdString(list));
    clock.restart();
    QTest::keyClick(form.memList, Qt::Key_V, Qt::ControlModifier);
    const qint64 pasted = clock.restart();
    ASSERT_EQ(form.memList->blockCount(), lines + 1);
    const std::clock_t cpuStart = std::clock();
    form.RefreshPreview();
    const qint64 matched = clock.elapsed();
    const long long matchedCpu =
        static_cast<long long>((std::clock() - cpuStart) * 1000 / CLOCKS_PER_SEC);
    form.grdPreview->viewport()->repaint();
    const qint64 shown = clock.restart();
    ASSERT_EQ(form.Model()->rowCount(), lines);
    EXPECT_EQ(form.Preview().FoundLines(), lines);
    // The preview's parts: the text out of the box, its reading, the match.
    const QByteArray text = form.memList->toPlainText().toUtf8();
    const qint64 taken = clock.restart();
    const std::vector<TQuickOrderEntry> entries =
        ParseQuickOrderText(std::string_view(text.constData(), static_cast<size_t>(text.size())));
    const qint64 parsed = clock.restart();
    const TQuickOrderPreview again = MatchQuickOrder(dm, entries, TQuickOrderKey::Id, TQuickOrderMode::Add);
    const qint64 matching = clock.restart();
    EXPECT_EQ(again.FoundLines(), lines);
    WriteQuickOrder(dm, form.Preview());
    const qint64 written = clock.elapsed();
    EXPECT_EQ(dm.OrderedLinesTotal(), lines);
    std::printf("quick order, %d lines against %d rows: the lines put into the list %lld ms, pasted %lld ms, preview %lld ms "
                "(processor time %lld ms) "
                "(to the painted table %lld ms: text %lld, reading %lld, match %lld), write %lld ms\n",
                lines, Rows(), static_cast<long long>(shownText), static_cast<long long>(pasted), static_cast<long long>(matched), matchedCpu,
                static_cast<long long>(shown), static_cast<long long>(taken),
                static_cast<long long>(parsed), static_cast<long long>(matching),
                static_cast<long long>(written));
}
