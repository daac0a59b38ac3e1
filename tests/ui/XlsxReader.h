/*
 * Unpacks the whole workbook into memory, then reads two of its parts. ZipEntries maps each
 * entry's path to its bytes. ReadXlsx first turns xl/styles.xml into one number format per cellXfs
 * entry, then walks xl/worksheets/sheet1.xml for pane, col and c elements. A missing part is read
 * as an empty document, so a file that cannot be opened gives an empty sheet.
 */
#pragma once
// A small reader of the workbooks the export writes, for the tests: the
// cells of sheet 1 with their type, value and number format, the column
// widths and whether the first row is frozen. The zip is read with
// libarchive, the XML with QXmlStreamReader.

#include <archive.h>
#include <archive_entry.h>

#include <QXmlStreamReader>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

// ReadXlsx fills it: type is "n" when the c element has no t attribute, and value joins the text
// of all its v and t children.
struct TXlsxCell {
    std::string type;    // "n" number, "inlineStr" / "s" / "str" text, "b" logical
    std::string value;   // the number's or the text's characters
    std::string format;  // the number format ("0.00", "dd.mm.yyyy"); empty: general
};

// widths gets one entry per col element in document order, not per column index, so a col covering
// several columns adds a single width. At throws std::out_of_range for a reference the sheet
// lacks, so check Has first.
struct TXlsxSheet {
    std::map<std::string, TXlsxCell> cells;  // by reference ("A1")
    std::vector<double> widths;              // by column
    bool firstRowFrozen = false;
    bool Has(const std::string& ref) const { return cells.count(ref) != 0; }
    const TXlsxCell& At(const std::string& ref) const { return cells.at(ref); }
};

// Each entry's data is read in 64 KiB pieces and appended, so large parts arrive whole. When the
// file cannot be opened as a zip the map comes back empty.
inline std::map<std::string, std::string> ZipEntries(const std::filesystem::path& file) {
    std::map<std::string, std::string> entries;
    archive* a = archive_read_new();
    archive_read_support_format_zip(a);
    if (archive_read_open_filename(a, file.c_str(), 65536) == ARCHIVE_OK) {
        archive_entry* entry;
        while (archive_read_next_header(a, &entry) == ARCHIVE_OK) {
            std::string bytes;
            char buffer[65536];
            la_ssize_t n;
            while ((n = archive_read_data(a, buffer, sizeof buffer)) > 0)
                bytes.append(buffer, static_cast<size_t>(n));
            entries[archive_entry_pathname(entry)] = bytes;
        }
    }
    archive_read_free(a);
    return entries;
}

inline TXlsxSheet ReadXlsx(const std::filesystem::path& file) {
    const auto entries = ZipEntries(file);
    TXlsxSheet sheet;
    // Number formats by style index.
    std::map<int, std::string> formats{{14, "mm-dd-yy"}, {49, "@"}};
    std::vector<std::string> styleFormats;
    {
        QXmlStreamReader xml(QByteArray::fromStdString(entries.count("xl/styles.xml") ? entries.at("xl/styles.xml") : ""));
        bool inXfs = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"numFmt")
                formats[xml.attributes().value("numFmtId").toInt()] =
                    xml.attributes().value("formatCode").toString().toStdString();
            if (xml.isStartElement() && xml.name() == u"cellXfs") inXfs = true;
            if (xml.isEndElement() && xml.name() == u"cellXfs") inXfs = false;
            // styleFormats is indexed by the xf's position inside cellXfs, which is what a cell's
            // s attribute counts. This relies on numFmt elements coming before cellXfs, since
            // formats only knows the ones read so far. An unknown id gives an empty, general
            // format.
            if (inXfs && xml.isStartElement() && xml.name() == u"xf") {
                const int id = xml.attributes().value("numFmtId").toInt();
                styleFormats.push_back(formats.count(id) ? formats[id] : std::string());
            }
        }
    }
    QXmlStreamReader xml(QByteArray::fromStdString(
        entries.count("xl/worksheets/sheet1.xml") ? entries.at("xl/worksheets/sheet1.xml") : ""));
    std::string ref;
    TXlsxCell cell;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"pane")
                sheet.firstRowFrozen = xml.attributes().value("ySplit") == u"1" &&
                                       xml.attributes().value("state") == u"frozen";
            else if (xml.name() == u"col")
                sheet.widths.push_back(xml.attributes().value("width").toDouble());
            else if (xml.name() == u"c") {
                ref = xml.attributes().value("r").toString().toStdString();
                cell = TXlsxCell();
                cell.type = xml.attributes().hasAttribute("t") ? xml.attributes().value("t").toString().toStdString() : "n";
                // A cell with no s attribute reads as 0 and so takes the first style's format. An
                // index outside the table leaves the format empty.
                const int style = xml.attributes().value("s").toInt();
                if (style >= 0 && style < static_cast<int>(styleFormats.size())) cell.format = styleFormats[style];
            } else if (xml.name() == u"v" || xml.name() == u"t") {
                cell.value += xml.readElementText().toStdString();
            }
        } else if (xml.isEndElement() && xml.name() == u"c") {
            // The cell is stored only at its closing tag, after all its v and t text has been
            // gathered; a later cell with the same reference replaces it.
            sheet.cells[ref] = cell;
        }
    }
    return sheet;
}
