/*
 * Turns a rendered report into a QTextDocument, and from there into paper, PDF, ODT, HTML, plain
 * text or CSV. The constructor renders the template's Mustache text against the data and keeps the
 * HTML, then LayOut builds the document from it. Both are kept: HTML saves write the rendered text
 * unchanged, while every other form goes through the laid-out document. Print sets the document's
 * page size from the device before painting, and Save picks the output form by extension and
 * writes the whole byte string at once. PlainText and Csv share one walk over the document's
 * frames.
 */
#include "ui/report/ReportDocument.h"

#include <QBuffer>
#include <QFont>
#include <QGuiApplication>
#include <QScreen>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentWriter>
#include <QTextFrame>
#include <QTextTable>

#include "common/Exceptions.h"
#include "ui/export/TargetFile.h"
#include "ui/report/ReportTemplate.h"

namespace fs = std::filesystem;

namespace {

// The default font is set before the HTML is parsed, so template text without a font of its own
// uses 9-point DejaVu Sans.
std::unique_ptr<QTextDocument> LayOut(const std::string& html) {
    auto document = std::make_unique<QTextDocument>();
    QFont font("DejaVu Sans");
    font.setPointSizeF(9);
    document->setDefaultFont(font);
    document->setHtml(QString::fromStdString(html));
    return document;
}

std::string Upper(std::string text) {
    // Upper case for ASCII only (a to z minus 32), which is enough to compare extensions such as
    // ".Pdf" with ".PDF"; other bytes, UTF-8 included, stay as they are.
    for (char& c : text) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return text;
}

QString CsvCell(QString text) {
    text = text.trimmed();
    // Paragraph and line separators (U+2029, U+2028), which the selected text of a multi-paragraph
    // cell holds, become line breaks so the quoting below sees them.
    text.replace(QChar(0x2029), '\n').replace(QChar(0x2028), '\n');
    if (text.contains(';') || text.contains('"') || text.contains('\n')) {
        // Quotes are doubled and the cell is wrapped, so a"b;c becomes "a""b;c".
        text.replace("\"", "\"\"");
        text = '"' + text + '"';
    }
    return text;
}

QString CellText(QTextTableCell cell) {
    QTextCursor cursor = cell.firstCursorPosition();
    // Selecting from the cell's first to its last cursor position takes the cell's whole text,
    // several paragraphs included.
    cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return cursor.selectedText();
}

// Walks the frame: a paragraph gives one line, a table one line per row.
void Lines(QTextFrame* frame, const QString& separator, bool csv, QStringList& out) {
    // Only the element directly after a table sees followsTable as true, since the flag is cleared
    // on every step.
    bool afterTable = false;
    for (auto it = frame->begin(); !it.atEnd(); ++it) {
        const bool followsTable = afterTable;
        afterTable = false;
        if (QTextFrame* child = it.currentFrame()) {
            afterTable = qobject_cast<QTextTable*>(child) != nullptr;
            if (auto* table = qobject_cast<QTextTable*>(child)) {
                for (int r = 0; r < table->rows(); ++r) {
                    QStringList cells;
                    for (int c = 0; c < table->columns(); ++c) {
                        const QTextTableCell cell = table->cellAt(r, c);
                        // A spanned cell counts once, at its first column.
                        if (cell.row() != r || cell.column() != c) {
                            // A cell spanned from the left in the same row is skipped. A cell
                            // spanned from a row above yields an empty cell, so the later cells
                            // keep their columns.
                            if (cell.row() == r) continue;
                            cells << QString();
                            continue;
                        }
                        const QString text = CellText(cell);
                        cells << (csv ? CsvCell(text) : text.simplified());
                    }
                    out << cells.join(separator);
                }
            } else {
                // Frames that are not tables are walked with the same rules, so their paragraphs
                // and tables land in document order.
                Lines(child, separator, csv, out);
            }
        } else if (const QTextBlock block = it.currentBlock(); block.isValid()) {
            const QString text = block.text();
            // The layout keeps an empty paragraph after every table.
            if (followsTable && text.isEmpty()) continue;
            if (csv) {
                // In CSV only non-blank paragraphs become lines; plain text keeps empty paragraphs
                // as blank lines.
                if (!text.trimmed().isEmpty()) out << CsvCell(text);
            } else {
                out << text;
            }
        }
    }
}

}  // namespace

TReportDocument::TReportDocument(const TReportTemplate& reportTemplate, const mstch::node& data)
    : title_(QString::fromStdString(reportTemplate.path.filename().string())) {
    try {
        html_ = mstch::render(reportTemplate.text, data);
    } catch (const std::exception& e) {
        // A renderer error is rethrown as Exception with the template's path, then CR, then the
        // renderer's text. LayOut runs only after a successful render.
        throw Exception("Ошибка в шаблоне отчёта " + reportTemplate.path.string() + ":\r" +
                        e.what());
    }
    document_ = LayOut(html_);
}

TReportDocument::TReportDocument(std::string html, QString title)
    : html_(std::move(html)), title_(std::move(title)), document_(LayOut(html_)) {}

TReportDocument::~TReportDocument() = default;

void TReportDocument::Print(QPagedPaintDevice& device, bool a4) {
    // With a4, the device gets A4 portrait with 15 mm on the left and 12 mm on the other sides
    // before its page size is read.
    if (a4)
        device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(15, 12, 12, 12), QPageLayout::Millimeter));
    // The document is laid out on pages of the device's printable area (in
    // the layout's own pixels); without a page size it would be printed
    // with margins of its own on top of the device's.
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Example: A4 with those margins leaves 183 x 273 mm, about 518.7 x 773.9 points, which at 96
    // dpi is a page of about 691.7 x 1031.8 layout pixels. With no screen, 96 dpi is used.
    const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96;
    const QSizeF points = device.pageLayout().paintRect(QPageLayout::Point).size();
    document_->setPageSize(points * dpi / 72);
    document_->print(&device);
}

int TReportDocument::PageCount() const {
    return document_->pageCount();
}

std::string TReportDocument::PlainText() const {
    QStringList lines;
    Lines(document_->rootFrame(), "\t", false, lines);
    // Lines are joined with LF, and the text ends with one.
    return lines.join('\n').toStdString() + "\n";
}

std::string TReportDocument::Csv() const {
    QStringList lines;
    Lines(document_->rootFrame(), ";", true, lines);
    // Every CSV line ends in CR LF, the last one too.
    return lines.join("\r\n").toStdString() + "\r\n";
}

void TReportDocument::Save(const fs::path& path) {
    const std::string ext = Upper(path.extension().string());
    TTargetFile target(path);
    std::string bytes;
    if (ext == ".PDF" || ext == ".ODT") {
        // Laid out in memory first: the temporary file is written by one
        // call that reports a full disk.
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        if (ext == ".PDF") {
            QPdfWriter writer(&buffer);
            writer.setTitle(title_);
            writer.setCreator("Мирвак");
            // The PDF always gets the A4 layout, whatever the writer's default page.
            Print(writer, true);
        } else {
            QTextDocumentWriter writer(&buffer, "odf");
            if (!writer.write(document_.get()))
                throw Exception("Не удалось записать отчёт в формате ODT");
        }
        buffer.close();
        bytes.assign(data.constData(), static_cast<size_t>(data.size()));
    } else if (ext == ".TXT") {
        bytes = PlainText();
    } else if (ext == ".CSV") {
        // The UTF-8 byte-order mark goes in front of the CSV text.
        bytes = "\xEF\xBB\xBF" + Csv();
    } else {
        // Any other extension, ".htm" and ".html" included, gets the rendered HTML as it is, not
        // the laid-out document.
        bytes = html_;
    }
    // Commit runs only after WriteAll has returned; an exception from any earlier step leaves
    // Commit uncalled.
    target.WriteAll(bytes);
    target.Commit();
}
