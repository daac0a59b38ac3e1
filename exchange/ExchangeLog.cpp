/*
 * Writes the exchange log one line at a time. The constructor appends to an existing file or
 * creates a new one, and every public write ends in Write, which converts the UTF-8 text to
 * Windows-1251, adds CR LF and flushes. WriteLogLine stamps each line with the injected clock.
 * TrimLog is a free function that works on the file by its name.
 */
#include "exchange/ExchangeLog.h"

#include <cerrno>
#include <fstream>
#include <iterator>

#include "common/Exceptions.h"
#include "common/FixedFormat.h"
#include "engine/text/CodePages.h"
#include "engine/text/FileNameCase.h"

namespace fs = std::filesystem;

namespace {

// Without blanks and control characters at both ends.
std::string Trimmed(const std::string& text) {
    // Every byte at or below the blank code counts as trimmed, which covers tabs, CR and LF. The
    // unsigned cast keeps bytes above 127 from going negative, so UTF-8 letters are never
    // stripped.
    size_t begin = 0, end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
    return text.substr(begin, end - begin);
}

}  // namespace

TExchangeLog::TExchangeLog(const fs::path& dataFolder, TClock clock)
    : path_(ResolveFileName(dataFolder / ExchangeLogName)), clock_(std::move(clock)) {
    std::error_code ec;
    const bool existed = fs::is_regular_file(path_, ec);
    // The binary modes leave the CR LF written by Write unchanged; "ab" keeps the lines of earlier
    // sessions.
    file_ = std::fopen(path_.c_str(), existed ? "ab" : "wb");
    if (!file_) RaiseOSError(errno, path_.string());
    // The empty line separates this session from the one before it. A newly created file starts
    // without one.
    if (existed) Write("");
}

TExchangeLog::~TExchangeLog() {
    std::fclose(file_);
}

void TExchangeLog::Write(const std::string& utf8Line) {
    const std::string bytes = Utf8ToCp1251(utf8Line) + "\r\n";
    std::fwrite(bytes.data(), 1, bytes.size(), file_);
    std::fflush(file_);
}

void TExchangeLog::WriteLogLine(const std::string& text) {
    const std::string trimmed = Trimmed(text);
    if (trimmed.empty()) return;
    // Example: "  Соединение\r\n" becomes the stamp, one blank and "Соединение".
    Write(FixedFormat::DateTimeToStr(clock_()) + " " + trimmed);
}

void TExchangeLog::WritePlainLine(const std::string& text) {
    Write(text);
}

void TExchangeLog::WriteResultLines(const std::vector<std::string>& lines) {
    WriteLogLine("Результат обмена данными:");
    for (const std::string& line : lines) WritePlainLine("   " + line);
}

void TrimLog(const fs::path& dataFolder) {
    const fs::path log = ResolveFileName(dataFolder / ExchangeLogName);
    std::error_code missing;
    if (!fs::exists(log, missing)) return;
    std::ifstream in(log, std::ios::binary);
    if (!in) RaiseOSError(errno ? errno : EIO, log.string());
    in.seekg(0, std::ios::end);
    const int64_t size = static_cast<int64_t>(in.tellg());
    // Seeking to the end makes tellg return the file's byte count.
    if (size <= LogSizeLimit) return;
    // Example: for a 600000-byte log, reading starts at byte 88000. The partial line before the
    // first line feed is then skipped, so at most 512000 bytes are kept.
    in.seekg(size - LogSizeLimit);
    // The cut starts after the first line feed, so the log begins with a whole line.
    for (char c; in.get(c) && c != '\n';) {
    }
    const std::string tail((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) RaiseOSError(EIO, log.string());
    in.close();

    // The tail goes to a separate file first, so a failing write leaves the log as it was; the
    // partial copy is then removed.
    const fs::path cut = dataFolder / "Exchange_.log";
    {
        std::ofstream out(cut, std::ios::binary | std::ios::trunc);
        out.write(tail.data(), static_cast<std::streamsize>(tail.size()));
        out.close();
        if (!out) {
            const int error = errno ? errno : EIO;
            std::error_code ignored;
            fs::remove(cut, ignored);
            RaiseOSError(error, cut.string());
        }
    }
    std::error_code ec;
    // The rename puts the cut copy in the log's place.
    fs::rename(cut, log, ec);
    if (ec) RaiseOSError(ec, log.string());
}
