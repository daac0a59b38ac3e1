// The preview window: it opens at page width with its pages, and the save
// dialog's types and the extension a chosen type adds.
#include <gtest/gtest.h>

#include <QAction>
#include <QPrintPreviewWidget>
#include <QTest>

#include "ui/report/ReportDocument.h"
#include "ui/report/ReportPreview.h"

// The 300 rows make the document longer than one page, so a page count above one shows that the
// later pages were laid out too, not just the first.
TEST(ReportPreview, OpensAtPageWidthWithEveryPage) {
    std::string html = "<h1>Прайс-лист</h1><table>";
    for (int i = 0; i < 300; ++i) html += "<tr><td>Товар " + std::to_string(i) + "</td><td>1,00</td></tr>";
    html += "</table>";
    TReportDocument report(html, "Price.frf");
    TReportPreview preview(report);
    preview.show();
    // ASSERT stops the test here if the window never appears, so the checks below always read a
    // preview that is on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    EXPECT_EQ(preview.Preview()->zoomMode(), QPrintPreviewWidget::FitToWidth);
    EXPECT_GT(preview.Preview()->pageCount(), 1);
    EXPECT_EQ(preview.windowTitle(), "Предварительный просмотр - Price.frf");
    EXPECT_EQ(preview.SaveAction()->text(), "Сохранить");
    EXPECT_EQ(preview.PrintAction()->text(), "Печать");
}

// WithFilterExtension adds the chosen filter's extension only to a name that has none: "/x/order"
// becomes "/x/order.pdf", a name that already ends in ".odt" keeps it, and an empty filter gives
// ".html".
TEST(ReportPreview, ChosenTypeGivesTheExtension) {
    EXPECT_TRUE(TReportPreview::SaveFilter().startsWith("Страница HTML (*.html)"));
    EXPECT_EQ(TReportPreview::WithFilterExtension("/x/order", "Документ PDF (*.pdf)"), "/x/order.pdf");
    EXPECT_EQ(TReportPreview::WithFilterExtension("/x/order.odt", "Документ PDF (*.pdf)"), "/x/order.odt");
    EXPECT_EQ(TReportPreview::WithFilterExtension("/x/order", ""), "/x/order.html");
}
