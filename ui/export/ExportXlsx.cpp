/*
 * Writes the workbook with libxlsxwriter in constant-memory mode, so cells must go out in
 * increasing row order; the single pass over the dataset provides this. Fields, formats and column
 * widths are settled before any row is read. The data loop then writes one sheet row per kept
 * record, choosing the cell type from the field's data type. Locals are destroyed in reverse
 * order: the workbook closes while the C numeric locale is still active, and only afterwards does
 * TTargetFile delete or keep the temporary file.
 */
#include "ui/export/ExportXlsx.h"

#include <clocale>
#include <locale.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>

#include "common/DataSetHelpers.h"
#include "common/DateTime.h"
#include "common/Exceptions.h"
#include "common/Hourglass.h"
#include "engine/data/DataSet.h"
#include "engine/data/DbfDataSet.h"
#include "ui/export/ExportProgress.h"
#include "ui/export/TargetFile.h"

namespace fs = std::filesystem;

namespace {

// libxlsxwriter prints numbers with printf: the C locale's decimal point for
// the time of the export, whatever locale the desktop set.
class TCNumericScope {
public:
    TCNumericScope() {
        // The C locale is created once and kept for the process. uselocale affects only the
        // calling thread, and the destructor restores whatever that thread had before.
        static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        previous_ = uselocale(c);
    }
    ~TCNumericScope() { uselocale(previous_); }
    TCNumericScope(const TCNumericScope&) = delete;
    TCNumericScope& operator=(const TCNumericScope&) = delete;

private:
    locale_t previous_;
};

// The workbook, closed (written) exactly once.
class TWorkbook {
public:
    explicit TWorkbook(const fs::path& file) {
        lxw_workbook_options options{};
        // Constant memory flushes each row once the next one begins, so a row is never revisited;
        // zip64 allows large archives.
        options.constant_memory = LXW_TRUE;
        options.use_zip64 = LXW_TRUE;
        book_ = workbook_new_opt(file.c_str(), &options);
        if (!book_) RaiseOSError(errno ? errno : ENOMEM, file.string());
    }
    ~TWorkbook() {
        // On an exception path the file is still written under the temporary name, and TTargetFile
        // then removes it.
        if (book_) workbook_close(book_);
    }
    TWorkbook(const TWorkbook&) = delete;
    TWorkbook& operator=(const TWorkbook&) = delete;
    lxw_workbook* operator->() const { return book_; }
    lxw_workbook* Get() const { return book_; }
    // Writes the file; raises the system's error text when that failed.
    void Close(const fs::path& file) {
        // Cleared first so a stale errno from earlier calls is not reported. Setting book_ to null
        // keeps the destructor from closing a second time.
        errno = 0;
        const lxw_error error = workbook_close(book_);
        book_ = nullptr;
        if (error != LXW_NO_ERROR) RaiseOSError(errno ? errno : EIO, file.string());
    }

private:
    lxw_workbook* book_ = nullptr;
};

// Trailing blanks and tabs are removed, so an all-blank value becomes empty and its cell is left
// unwritten.
std::string TrimRight(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    return text;
}

}  // namespace

int ExportToExcel(TDataSet& source, const std::vector<TExportColumn>& columns, const fs::path& file,
                  const std::string& filterField, TExportProgress* progress) {
    THourglass hourglass;
    std::vector<const TField*> fields;
    // Resolved up front, so a column naming no field raises before any file exists.
    for (const TExportColumn& column : columns) fields.push_back(&source.FieldByName(column.field));
    const TField* filter = filterField.empty() ? nullptr : &source.FieldByName(filterField);

    TTargetFile target(file);
    TCNumericScope numbers;
    TWorkbook book(target.TempPath());
    // The sheet says what it holds: the ordered lines, or the whole list.
    lxw_worksheet* sheet =
        workbook_add_worksheet(book.Get(), filter != nullptr ? "Заказ" : "Прайс-лист");
    lxw_format* title = workbook_add_format(book.Get());
    format_set_bold(title);
    format_set_text_wrap(title);
    format_set_align(title, LXW_ALIGN_VERTICAL_CENTER);
    lxw_format* money = workbook_add_format(book.Get());
    format_set_num_format(money, "0.00");
    lxw_format* date = workbook_add_format(book.Get());
    format_set_num_format(date, "dd.mm.yyyy");
    lxw_format* dateTime = workbook_add_format(book.Get());
    format_set_num_format(dateTime, "dd.mm.yyyy hh:mm:ss");
    lxw_format* text = workbook_add_format(book.Get());
    format_set_num_format(text, "@");

    for (size_t c = 0; c < columns.size(); ++c) {
        const auto col = static_cast<lxw_col_t>(c);
        // Without a stored width, display width 20 gives 20*7+10 = 150 pixels; every result is
        // clamped to 16..800.
        const int width = columns[c].width > 0 ? columns[c].width : fields[c]->DisplayWidth() * 7 + 10;
        worksheet_set_column_pixels(sheet, col, col, static_cast<uint32_t>(std::clamp(width, 16, 800)),
                                    nullptr);
        worksheet_write_string(sheet, 0, col, columns[c].title.c_str(), title);
    }
    worksheet_freeze_panes(sheet, 1, 0);

    PostOrCancel(source);
    const TBookmark position = source.GetBookmark();
    TControlsDisabled disabled(source);
    int count = 0;
    try {
        auto* table = dynamic_cast<TDbfDataSet*>(&source);
        int total = 0;
        if (progress) {
            if (table) {
                total = table->VisibleRowCount();
            } else {
                // A dataset that is not an engine table is counted by walking it once, an extra
                // pass before the export itself.
                for (source.First(); !source.Eof(); source.Next()) ++total;
            }
        }
        int done = 0;
        int shown = -1;
        for (source.First(); !source.Eof(); source.Next()) {
            ++done;
            if (progress && total > 0) {
                const int percent = static_cast<int>(int64_t{done} * 100 / total);
                if (percent != shown) {
                    progress->SetProgress(shown = percent);
                    if (progress->Cancelled()) Abort();
                }
            }
            if (filter && filter->AsFloat() == 0) continue;
            ++count;
            // The row follows count, not done, so filtered-out records leave no gaps, and the
            // first data row is 1, under the titles.
            const auto row = static_cast<lxw_row_t>(count);
            for (size_t c = 0; c < fields.size(); ++c) {
                const TField& field = *fields[c];
                const auto col = static_cast<lxw_col_t>(c);
                if (field.IsNull()) continue;
                switch (field.DataType()) {
                case ftFloat:
                case ftCurrency:
                    // A zero is left out, so the cell stays empty rather than showing 0.00.
                    if (const double value = field.AsFloat(); value != 0)
                        worksheet_write_number(sheet, row, col, value, money);
                    break;
                case ftSmallint:
                case ftInteger:
                case ftLargeint:
                    worksheet_write_number(sheet, row, col, static_cast<double>(field.AsLargeInt()),
                                           nullptr);
                    break;
                case ftBoolean:
                    worksheet_write_boolean(sheet, row, col, field.AsBoolean() ? 1 : 0, nullptr);
                    break;
                case ftDate:
                case ftDateTime: {
                    TDateTimeParts parts;
                    const double value = field.AsDateTime();
                    // A zero date-time, or one that cannot be decoded, leaves the cell empty.
                    if (value == 0 || !TryDecodeDateTime(value, parts)) break;
                    // ftDate drops the time part; for ftDateTime the seconds carry the
                    // milliseconds, so 5 s and 250 ms give 5.25.
                    lxw_datetime when{parts.year, parts.month, parts.day,
                                      field.DataType() == ftDate ? 0 : parts.hour,
                                      field.DataType() == ftDate ? 0 : parts.minute,
                                      field.DataType() == ftDate ? 0.0 : parts.second + parts.msec / 1000.0};
                    worksheet_write_datetime(sheet, row, col, &when,
                                             field.DataType() == ftDate ? date : dateTime);
                    break;
                }
                default: {
                    const std::string value = TrimRight(field.AsString());
                    // Written with the "@" text format; empty text leaves the cell empty.
                    if (!value.empty()) worksheet_write_string(sheet, row, col, value.c_str(), text);
                    break;
                }
                }
            }
        }
    } catch (...) {
        source.GotoBookmark(position);
        throw;
    }
    source.GotoBookmark(position);
    // Closing explicitly makes write errors raise here, before Commit renames the file.
    book.Close(target.TempPath());
    target.Commit();
    return count;
}
