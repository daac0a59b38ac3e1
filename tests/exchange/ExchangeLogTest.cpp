#include <gtest/gtest.h>

#include "ExchangeTestSupport.h"
#include "common/Exceptions.h"
#include "engine/text/CodePages.h"
#include "exchange/ExchangeLog.h"

namespace fs = std::filesystem;
using namespace exchange_test;

namespace {

TDateTime At(int y, int mo, int d, int h, int mi, int s) {
    return EncodeDate(y, mo, d) + EncodeTime(h, mi, s);
}

}  // namespace

// Stamps with a one-digit hour, midnight without a time, trimmed texts,
// Cyrillic stored as Windows-1251, CR LF.
TEST(ExchangeLog, LinesAreStampedAndStoredInWindows1251) {
    const fs::path data = ScratchFolder();
    TDateTime now = At(2006, 3, 5, 9, 7, 3);
    {
        TExchangeLog log(data, [&] { return now; });
        log.WriteLogLine("Соединение с Web-сервером");
        now = At(2006, 3, 5, 17, 45, 10);
        log.WriteLogLine("  \tОбмен данными (попытка 1)\r\n ");
        log.WriteLogLine("   ");
        log.WriteLogLine("");
        now = At(2006, 3, 6, 0, 0, 0);
        log.WriteLogLine("Отключение от Web-сервера");
        log.WriteResultLines({"Получен прайс-лист price.zip", "Загружены описания"});
    }
    const std::string expected =
        "05.03.2006 9:07:03 Соединение с Web-сервером\r\n"
        "05.03.2006 17:45:10 Обмен данными (попытка 1)\r\n"
        "06.03.2006 Отключение от Web-сервера\r\n"
        "06.03.2006 Результат обмена данными:\r\n"
        "   Получен прайс-лист price.zip\r\n"
        "   Загружены описания\r\n";
    const std::string bytes = ReadFile(data / "Exchange.log");
    EXPECT_EQ(bytes, Utf8ToCp1251(expected));
    EXPECT_EQ(bytes.substr(19, 2), "\xD1\xEE");  // "Со" in Windows-1251
}

// A second session appends after an empty line; an existing log in another
// letter case is the log.
TEST(ExchangeLog, ASecondSessionAppendsAfterAnEmptyLine) {
    const fs::path data = ScratchFolder();
    const auto clock = [] { return At(2006, 3, 5, 9, 7, 3); };
    WriteFile(data / "EXCHANGE.LOG", "earlier\r\n");
    {
        TExchangeLog log(data, clock);
        EXPECT_EQ(log.Path(), data / "EXCHANGE.LOG");
        log.WriteLogLine("a");
        // Written through at once.
        EXPECT_EQ(ReadFile(data / "EXCHANGE.LOG"), "earlier\r\n\r\n05.03.2006 9:07:03 a\r\n");
    }
    EXPECT_FALSE(fs::exists(data / "Exchange.log"));

    const fs::path fresh = ScratchFolder() / "fresh";
    fs::create_directories(fresh);
    { TExchangeLog log(fresh, clock); }
    EXPECT_EQ(ReadFile(fresh / "Exchange.log"), "");
    EXPECT_THROW(TExchangeLog(fresh / "missing", clock), EOSError);
}

TEST(ExchangeLog, TrimKeepsTheLastBytesFromALineStart) {
    const fs::path data = ScratchFolder();
    // Lines of varying length up to 600 000 bytes.
    std::string log;
    for (int i = 0; log.size() < 600000; ++i)
        log += "05.03.2006 9:07:03 line " + std::to_string(i) + std::string(i % 37, 'x') + "\r\n";
    log.resize(600000);
    WriteFile(data / "Exchange.log", log);
    TrimLog(data);
    const std::string trimmed = ReadFile(data / "Exchange.log");
    EXPECT_LE(trimmed.size(), 512000u);
    EXPECT_GT(trimmed.size(), 512000u - 100);
    EXPECT_EQ(log.substr(log.size() - trimmed.size()), trimmed);
    EXPECT_EQ(log[log.size() - trimmed.size() - 1], '\n');
    EXPECT_EQ(trimmed.substr(0, 11), "05.03.2006 ");
    EXPECT_FALSE(fs::exists(data / "Exchange_.log"));

    // 512 000 bytes stay as they are; so does a missing log.
    const std::string exact(512000, 'a');
    WriteFile(data / "Exchange.log", exact);
    TrimLog(data);
    EXPECT_EQ(ReadFile(data / "Exchange.log"), exact);
    TrimLog(ScratchFolder() / "none");

    // A cut that falls at a line start still drops that line: the cut begins
    // after the first line feed it meets. No line feed at all leaves nothing.
    std::string aligned = std::string(99, 'a') + "\n" + std::string(511999, 'b') + "\n";
    WriteFile(data / "Exchange.log", aligned);
    TrimLog(data);
    EXPECT_EQ(ReadFile(data / "Exchange.log"), "");
    WriteFile(data / "Exchange.log", std::string(600000, 'c'));
    TrimLog(data);
    EXPECT_EQ(ReadFile(data / "Exchange.log"), "");
}
