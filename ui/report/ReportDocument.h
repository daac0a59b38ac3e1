#pragma once
// A rendered report: the HTML the template made and the QTextDocument laid
// out from it, which the preview shows and prints and which is saved as PDF,
// HTML, ODT, plain text or CSV.

#include <filesystem>
#include <memory>
#include <string>

#include <QString>
#include <mstch/mstch.hpp>

class QPagedPaintDevice;
class QTextDocument;
struct TReportTemplate;

class TReportDocument {
public:
    // Renders the template with the data; a fault of the renderer raises
    // Exception with the template's path.
    TReportDocument(const TReportTemplate& reportTemplate, const mstch::node& data);
    // A document of ready HTML (the HTML preview and tests).
    explicit TReportDocument(std::string html, QString title = {});
    ~TReportDocument();
    TReportDocument(const TReportDocument&) = delete;
    TReportDocument& operator=(const TReportDocument&) = delete;

    const std::string& Html() const { return html_; }
    QTextDocument& Document() { return *document_; }
    // The template's file name, for captions.
    const QString& Title() const { return title_; }

    // Lays the document out on the device's pages (with a4, A4 with margins
    // first: the PDF files) and paints them.
    void Print(QPagedPaintDevice& device, bool a4 = false);
    // Pages of the last layout (1 before any).
    int PageCount() const;
    // Writes the report in the form its extension names (".pdf", ".htm",
    // ".html", ".odt", ".txt", ".csv"; anything else: HTML) through a
    // temporary file beside path, so that path is either untouched or whole.
    // Raises the system's error text when the folder cannot be written.
    void Save(const std::filesystem::path& path);

    // The plain text: the paragraphs, table rows as cells apart by tabs.
    std::string PlainText() const;
    // The tables' rows and the paragraphs around them as ";"-delimited lines;
    // a cell holding ";", a quote or a line break is quoted.
    std::string Csv() const;

private:
    std::string html_;
    QString title_;
    std::unique_ptr<QTextDocument> document_;
};

// Numbers of rows above which a report asks before it is prepared.
inline constexpr int kLargeReportRows = 5000;
