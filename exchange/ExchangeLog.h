#pragma once
// The exchange log "Exchange.log" in the data folder: Windows-1251 text with
// CR LF line ends, one line per status text of an exchange, each stamped with
// the local date and time as "dd.mm.yyyy h:mm:ss" (the time left out at exactly
// midnight). After a session TrimLog cuts it to its last LogSizeLimit bytes.
//
// Each line is written through at once, so a program that dies mid-exchange
// leaves a log that tells how far it came. Once the log is open a failing
// write is not reported: the log must never break an exchange or hide the
// error that ends one.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/DateTime.h"

inline constexpr const char* ExchangeLogName = "Exchange.log";
inline constexpr int64_t LogSizeLimit = 512000;

class TExchangeLog {
public:
    using TClock = std::function<TDateTime()>;

    // Opens the log of the data folder: appended to after one empty line when
    // it exists, created otherwise. Raises EOSError when that fails. The clock
    // gives the stamps (the system's local time unless a test says other).
    explicit TExchangeLog(const std::filesystem::path& dataFolder, TClock clock = Now);
    ~TExchangeLog();
    TExchangeLog(const TExchangeLog&) = delete;
    TExchangeLog& operator=(const TExchangeLog&) = delete;

    // The stamp, a blank and the text without blanks and control characters at
    // both ends; a text that is empty then writes nothing.
    void WriteLogLine(const std::string& text);
    // The text as it stands, without a stamp.
    void WritePlainLine(const std::string& text);
    // The closing record of a session: "Результат обмена данными:" stamped,
    // then each result line unstamped after three blanks.
    void WriteResultLines(const std::vector<std::string>& lines);

    const std::filesystem::path& Path() const { return path_; }

private:
    void Write(const std::string& utf8Line);

    std::filesystem::path path_;
    TClock clock_;
    std::FILE* file_ = nullptr;
};

// Cuts the data folder's log to at most its last LogSizeLimit bytes, starting
// after the first line feed within them, by way of "Exchange_.log", which then
// replaces the log in one step. A log of LogSizeLimit bytes or less, and a
// missing one, are left alone. Raises EOSError when the files cannot be
// read, written or renamed.
void TrimLog(const std::filesystem::path& dataFolder);
