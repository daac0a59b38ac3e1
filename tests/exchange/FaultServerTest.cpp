// The protocol client against a server that misbehaves: each fault must end
// in the outcome the user is told about, within a bounded time, and never
// leave a partial file that looks complete.

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <sstream>

#include "ExchangeTestSupport.h"
#include "common/Exceptions.h"
#include "common/FileHelpers.h"
#include "common/ScriptedPort.h"
#include "exchange/ExchangeProtocol.h"
#include "exchange/TransferError.h"

using namespace exchange_test;
namespace fs = std::filesystem;

namespace {

// The modification time the fault server's replies carry for its files. GetFileInfo is expected to
// return it, fetched parts are expected to be stamped with it, and the resume test stamps a part
// with it by hand.
TDateTime ServerTime() {
    return EncodeDate(2006, 3, 5) + EncodeTime(17, 45, 10);
}

// Turns the outcome of an action into one comparable string: "<abort>" for EAbort (the cancel
// path), what() for any other std::exception, and "<no failure>" when the action returns. EAbort
// is caught first, so it wins even if it is also a std::exception; exceptions of other types pass
// through.
std::string MessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const EAbort&) {
        return "<abort>";
    } catch (const std::exception& e) {
        return e.what();
    }
    return "<no failure>";
}

// rfind from position 0 can only match at index 0, so this is a prefix test. An empty prefix
// always passes.
bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.rfind(prefix, 0) == 0;
}

// Each test gets its own fault server, which lives as long as the fixture, and a scripted port
// that records progress percentages. The cancel flag is read through the callback on every poll.
class FaultServer : public testing::Test {
protected:
    TFaultServer server;
    TScriptedPort port;
    bool cancel = false;
    // The callback captures this, so a change to cancel after construction is seen, and the
    // protocol must not outlive the fixture.
    TExchangeProtocol Protocol(bool resume = true) {
        return TExchangeProtocol(server.Settings(resume), port, [this] { return cancel; });
    }
};

}  // namespace

// Each file name picks one reply of the fault server. Replies without a usable record give Found()
// false. An unreadable time only loses the time (NoRemoteFileTime) and keeps the size, while an
// unreadable size throws EConvertError.
TEST_F(FaultServer, FileInformationReplies) {
    auto p = Protocol();
    EXPECT_EQ(p.GetFileInfo("in", "grouped").size, 1234567);
    EXPECT_NEAR(p.GetFileInfo("in", "nbsp").time, ServerTime(), 1e-9);
    EXPECT_EQ(p.GetFileInfo("in", "nbsp").size, 1234567);
    EXPECT_FALSE(p.GetFileInfo("in", "nosemi").Found());
    EXPECT_FALSE(p.GetFileInfo("in", "empty").Found());
    EXPECT_FALSE(p.GetFileInfo("in", "missing").Found());
    const TRemoteFileInfo garbage = p.GetFileInfo("in", "garbagetime");
    EXPECT_EQ(garbage.size, 5000);
    EXPECT_EQ(garbage.time, NoRemoteFileTime);
    EXPECT_THROW(p.GetFileInfo("in", "badsize"), EConvertError);
    // Server errors and refused logins become messages whose lines are separated by \r.
    EXPECT_EQ(MessageOf([&] { p.GetFileInfo("in", "err500"); }), "Ошибка: Internal Server Error");
    EXPECT_EQ(MessageOf([&] { p.GetFileInfo("in", "auth"); }),
              "Ошибка авторизации.\rНеправильный логин или пароль!");
    // An endless reply is read up to its first 1024 bytes.
    EXPECT_EQ(p.GetFileInfo("in", "endlessinfo").size, 1);
}

// Exactly two requests are logged: the info GET and the upload POST. The log lines are JSON,
// checked by substring, so header names must appear lower-case in the exact "name": "value"
// spacing.
TEST_F(FaultServer, RequestsCarryNoCacheHeadersAndUploadsNoContentType) {
    auto p = Protocol();
    p.GetFileInfo("in", "grouped");
    const auto folder = ScratchFolder();
    WriteFile(folder / "up.bin", std::string(3000, 'u'));
    p.PutFile("orders", folder / "up.bin", "count");
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_NE(requests[0].find("\"cache-control\": \"no-cache\""), std::string::npos)
        << requests[0];
    EXPECT_NE(requests[0].find("\"pragma\": \"no-cache\""), std::string::npos) << requests[0];
    EXPECT_NE(requests[0].find("\"user-agent\": \"Mirvak\""), std::string::npos) << requests[0];
    // The info request carries the credentials in the query with sect=2, while the resumed fetch
    // further down asks with sect=1.
    EXPECT_NE(requests[0].find(
                  "\"target\": \"/exch.php?user=demo&pass=demo&sect=2&dir=in&file=grouped\""),
              std::string::npos)
        << requests[0];
    EXPECT_NE(requests[1].find("\"method\": \"POST\""), std::string::npos) << requests[1];
    EXPECT_NE(requests[1].find("\"content-length\": \"3000\""), std::string::npos) << requests[1];
    // Absence is checked by the bare lower-case name anywhere in the line. "received": 3000 shows
    // the whole body reached the server.
    EXPECT_EQ(requests[1].find("content-type"), std::string::npos) << requests[1];
    EXPECT_EQ(requests[1].find("expect"), std::string::npos) << requests[1];
    EXPECT_NE(requests[1].find("\"received\": 3000"), std::string::npos) << requests[1];
}

// Every broken fetch must fail with a message beginning with the listed text. Only a prefix is
// compared because a reason may follow it. The fetch500 message also carries the reply body after
// the \r.
TEST_F(FaultServer, BrokenFetchesAreNeverComplete) {
    // file: the fault; the failure text starts with the given prefix.
    struct TCase {
        const char* file;
        const char* message;
    } cases[] = {
        {"cut", "Передача файла \"cut\" прервана."},
        {"longcl", "Передача файла \"longcl\" прервана."},
        {"shortcl", "Передача файла \"shortcl\" прервана."},
        {"endless", "Передача файла \"endless\" прервана."},
        {"stallbody", "Передача файла \"stallbody\" прервана."},
        {"fetch500", "Ошибка: Internal Server Error\rboom"},
    };
    const auto folder = ScratchFolder();
    for (const auto& c : cases) {
        // A fresh protocol per case, so one case's failure cannot affect the next. Each case
        // writes its own local file in the shared scratch folder.
        auto p = Protocol();
        const auto local = folder / c.file;
        const auto started = std::chrono::steady_clock::now();
        const std::string message =
            MessageOf([&] { p.GetFileIfNewer("in", "status", local, c.file); });
        EXPECT_TRUE(StartsWith(message, c.message)) << c.file << ": " << message;
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10)) << c.file;
        // What arrived stays as a part, stamped with the server's time so the
        // next attempt resumes it (or starts again when it ran too long).
        EXPECT_LE(FileSizeOf(local), 5000 + TExchangeProtocol::OverrunMargin) << c.file;
        // Looser than the 1e-9 used for a reply's time, because this value goes through the file's
        // stamp on disk.
        EXPECT_NEAR(FileDateOf(local), ServerTime(), 2e-5) << c.file;
        EXPECT_TRUE(ReadFile(local) == FaultContent(0, FileSizeOf(local))) << c.file;
    }
}

// A local file stamped with the server's time counts as a part, and its size becomes the pos of
// the next request. GetFileIfNewer returns true only when it fetched something.
TEST_F(FaultServer, ABrokenTransferIsResumedFromItsSize) {
    const auto folder = ScratchFolder();
    const auto local = folder / "resume";
    auto p = Protocol();
    // A part of 2000 bytes with the server's time: the next request continues it.
    WriteFile(local, FaultContent(0, 2000));
    SetFileDateOf(local, ServerTime());
    EXPECT_TRUE(p.GetFileIfNewer("in", "status", local, "resume"));
    EXPECT_EQ(ReadFile(local), FaultContent(0, 5000));
    const auto requests = server.Requests();
    EXPECT_NE(requests.back().find("sect=1&dir=in&file=resume&pos=2000"), std::string::npos)
        << requests.back();
    // Complete and unchanged now: nothing more is fetched.
    EXPECT_FALSE(p.GetFileIfNewer("in", "status", local, "resume"));
    // The second call costs exactly one request, the information query, because the file is
    // already complete.
    EXPECT_EQ(server.Requests().size(), requests.size() + 1);
}

// With no Content-Length the total is taken as 1024 bytes. The first chunk already reaches 100,
// and the percentage stays capped at 100 while all 5000 bytes arrive.
TEST_F(FaultServer, AReplyWithoutContentLengthRunsProgressAgainst1024) {
    const auto folder = ScratchFolder();
    auto p = Protocol();
    std::stringstream stream;
    p.GetFile("in", "nocl", 0, stream);
    EXPECT_EQ(stream.str(), FaultContent(0, 5000));
    // The separate checks on front, back and the upper bound give clearer failures than the
    // whole-vector comparison below them.
    ASSERT_FALSE(port.Progress().empty());
    EXPECT_EQ(port.Progress().front(), 0);
    EXPECT_EQ(port.Progress().back(), 100);
    for (int percent : port.Progress()) EXPECT_LE(percent, 100);
    // 1024 of 1024 bytes already gives 100.
    EXPECT_EQ(port.Progress(), (std::vector<int>{0, 100}));
}

// GetFile appends to a stream that already holds the first 1000 bytes. Progress counts those
// bytes, so the first report after 0 is 1000 × 100 / 5000 = 20.
TEST_F(FaultServer, ProgressFollowsTheWholeFileWhenResuming) {
    auto p = Protocol();
    std::stringstream stream;
    stream << FaultContent(0, 1000);
    p.GetFile("in", "data", 1000, stream);
    EXPECT_EQ(stream.str(), FaultContent(0, 5000));
    EXPECT_EQ(port.Progress().front(), 0);
    EXPECT_EQ(port.Progress()[1], 20);  // 1000 of 5000
    EXPECT_EQ(port.Progress().back(), 100);
}

// Each of the three calls must time out on its own; the 15 s bound covers all three together. Each
// message names the step, and the shared tail names the host and the cause.
TEST_F(FaultServer, AServerThatNeverAnswers) {
    auto p = Protocol();
    const auto started = std::chrono::steady_clock::now();
    // A silent line is a failure, never "not found": each text says which
    // step and why, with the host.
    const std::string why = "\rСервер 127.0.0.1 не отвечает: время ожидания истекло.";
    EXPECT_EQ(MessageOf([&] { p.GetFileInfo("in", "stall"); }),
              "Не удается получить сведения о файле \"stall\"." + why);
    std::stringstream stream;
    EXPECT_EQ(MessageOf([&] { p.GetFile("in", "stall", 0, stream); }),
              "Не удается открыть файл \"stall\"." + why);
    EXPECT_EQ(MessageOf([&] { p.GetFolderList("stall"); }),
              "Не удается прочитать папку \"stall\"." + why);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
}

// The callback returns true from its fourth poll on. The abort must come within 1.9 s, which shows
// the stall is ended by polling the callback rather than by waiting out a time-out.
TEST_F(FaultServer, CancelEndsAStalledTransferAtOnce) {
    auto p = Protocol();
    std::stringstream stream;
    int ticks = 0;
    TExchangeProtocol cancelling(server.Settings(), port, [&] { return ++ticks > 3; });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(MessageOf([&] { cancelling.GetFile("in", "stall", 0, stream); }), "<abort>");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1900));
}

// The fault depends on the user, which is passed to Settings with resume off. "demo" with
// "stallbody" stalls in the middle of the body instead.
TEST_F(FaultServer, CancelEndsEveryTransferWithinASecond) {
    // A user whose every request stalls or trickles (2 bytes a second), and
    // the operation Cancel is pressed in 600 ms after it began.
    using TClock = std::chrono::steady_clock;
    const auto folder = ScratchFolder();
    WriteFile(folder / "order.dbf", std::string(4096, 'x'));
    struct TCase {
        const char* user;
        const char* operation;
    } cases[] = {
        {"stall", "info"},    {"stall", "fetch"},    {"stall", "list"},  {"stall", "upload"},
        {"trickle", "fetch"}, {"trickle", "upload"}, {"demo", "stallbody"},
    };
    for (const auto& c : cases) {
        TConnectionSettings settings = server.Settings(false, c.user);
        settings.stallSeconds = 60;  // Cancel, not the dead-line limit, must end it
        // Captured by reference in the callback, which reports cancel from this moment on. late
        // measures from the press to the return. If an operation ends before the press, it yields
        // "<no failure>" and the first expectation fails.
        TClock::time_point pressed = TClock::now() + std::chrono::milliseconds(600);
        TExchangeProtocol p(settings, port, [&] { return TClock::now() >= pressed; });
        const std::string op = c.operation;
        std::stringstream stream;
        const std::string message = MessageOf([&] {
            if (op == "info") p.GetFileInfo("in", "data");
            if (op == "fetch") p.GetFile("in", "data", 0, stream);
            if (op == "stallbody") p.GetFile("in", "stallbody", 0, stream);
            if (op == "list") p.GetFolderList("images");
            if (op == "upload") p.PutFile("orders", folder / "order.dbf", "order.dbf");
        });
        const auto late = TClock::now() - pressed;
        EXPECT_EQ(message, "<abort>") << c.user << " " << op;
        EXPECT_LT(late, std::chrono::seconds(1)) << c.user << " " << op;
    }
}

// Reading into memory has a limit of 4194304 bytes (4 × 1024 × 1024). A file announced larger than
// that is refused from its GetFileInfo size alone.
TEST_F(FaultServer, RepliesReadIntoMemoryAreBounded) {
    auto p = Protocol();
    // Announced at 2^63-1 bytes with an endless body: refused before a byte
    // of it is fetched.
    const TRemoteFileInfo huge = p.GetFileInfo("info", "huge");
    ASSERT_EQ(huge.size, std::numeric_limits<int64_t>::max());
    EXPECT_EQ(MessageOf([&] { p.GetSmallFile("info", huge); }),
              "Файл \"huge\" сервера 127.0.0.1 слишком велик: 9223372036854775807 байт, "
              "допускается не более 4194304.");
    // Announced small, then endless: stops just past the announced size.
    const TRemoteFileInfo small = p.GetFileInfo("info", "smallendless");
    // A body that runs past its announced size is cut just after that size and reported as too
    // much data.
    EXPECT_EQ(MessageOf([&] { p.GetSmallFile("info", small); }),
              "Передача файла \"smallendless\" прервана.\rСервер 127.0.0.1 прислал больше "
              "данных, чем допустимо.");
    // On disk the announced size is the bound, with no overflow at the top.
    const auto folder = ScratchFolder();
    const std::string message =
        MessageOf([&] { p.GetFileIfNewer("in", "status", folder / "small", "smallendless"); });
    EXPECT_TRUE(StartsWith(message, "Передача файла \"smallendless\" прервана.")) << message;
    // The announced size here is 100 bytes, so the part on disk stays within 100 + OverrunMargin.
    EXPECT_LE(FileSizeOf(folder / "small"), 100 + TExchangeProtocol::OverrunMargin);
    // The same protocol object still fetches normally after the failures above.
    auto normal = p.GetFileInfo("info", "data");
    EXPECT_EQ(p.GetSmallFile("info", normal), FaultContent(0, 5000));
}

// A listing reply parses to file names. Server errors read like the info ones, and a cut reply
// fails with the folder-reading prefix.
TEST_F(FaultServer, FolderLists) {
    auto p = Protocol();
    EXPECT_EQ(p.GetFolderList("blanks"), (std::vector<std::string>{"a.zip", "b.zip", "c.rar"}));
    EXPECT_TRUE(p.GetFolderList("empty").empty());
    EXPECT_EQ(MessageOf([&] { p.GetFolderList("err500"); }), "Ошибка: Internal Server Error");
    EXPECT_TRUE(StartsWith(MessageOf([&] { p.GetFolderList("cut"); }),
                           "Не удается прочитать папку \"cut\"."));
}

// "count" is the reply accepted as success, after which the last progress report is 0. Each
// failing reply yields the local path, then "\r\n", then status text(code), then "\r" and the
// reply body. "short" answers 1023 for a 1024-byte file, which counts as a failure, and so does
// "ok".
TEST_F(FaultServer, UploadReplies) {
    const auto folder = ScratchFolder();
    const auto local = folder / "order.dbf";
    WriteFile(local, std::string(1024, 'x'));
    auto p = Protocol();
    p.PutFile("orders", local, "count");
    EXPECT_EQ(port.Progress().back(), 0);
    const std::string failure = "Не удалось отправить файл:" + local.string() + "\r\n";
    EXPECT_EQ(MessageOf([&] { p.PutFile("orders", local, "ok"); }), failure + "OK(200)\rOK");
    EXPECT_EQ(MessageOf([&] { p.PutFile("orders", local, "short"); }), failure + "OK(200)\r1023");
    EXPECT_EQ(MessageOf([&] { p.PutFile("orders", local, "err500"); }),
              failure + "Internal Server Error(500)\rboom");
    EXPECT_EQ(MessageOf([&] { p.PutFile("orders", folder / "none.dbf", "count"); }),
              "Файл не найден:\r" + (folder / "none.dbf").string());
}

// Nothing listens on port 1, so every step fails to connect. Each message names its step and the
// same cause; the upload's step text differs from the others.
TEST_F(FaultServer, NoServerAtAll) {
    TConnectionSettings settings = server.Settings();
    settings.port = 1;  // nothing listens there
    TExchangeProtocol p(settings, port, [] { return false; });
    const std::string why =
        "\rСервер 127.0.0.1 не принимает соединение: сервер не запущен, неверен порт или нет "
        "подключения к сети.";
    EXPECT_EQ(MessageOf([&] { p.GetFileInfo("in", "x"); }),
              "Не удается получить сведения о файле \"x\"." + why);
    std::stringstream stream;
    EXPECT_EQ(MessageOf([&] { p.GetFile("in", "x", 0, stream); }),
              "Не удается открыть файл \"x\"." + why);
    EXPECT_EQ(MessageOf([&] { p.GetFolderList("images"); }),
              "Не удается прочитать папку \"images\"." + why);
    const auto folder = ScratchFolder();
    WriteFile(folder / "f", "abc");
    EXPECT_EQ(MessageOf([&] { p.PutFile("out", folder / "f", "f"); }),
              "Не послать запрос HttpSendRequestEx." + why);
    // The numbers go to the log only.
    try {
        p.GetFileInfo("in", "x");
    } catch (const ETransferError& e) {
        EXPECT_TRUE(StartsWith(e.LogDetail(), "libcurl 7: ")) << e.LogDetail();
    }
}

// The file is large enough that the cut happens mid-body. The message names the local path and the
// broken connection, and no "(0)" status is appended.
TEST_F(FaultServer, AnUploadCutShortNamesTheFileAndTheReason) {
    const auto folder = ScratchFolder();
    WriteFile(folder / "0001-0001.dbf", std::string(200000, 'x'));
    auto p = Protocol();
    const std::string message =
        MessageOf([&] { p.PutFile("orders", folder / "0001-0001.dbf", "f-cut-dbf-1.dbf"); });
    EXPECT_TRUE(StartsWith(message, "Не удалось отправить файл " +
                                        (folder / "0001-0001.dbf").string() +
                                        ".\rСвязь с сервером 127.0.0.1 прервалась"))
        << message;
    EXPECT_EQ(message.find("(0)"), std::string::npos) << message;
}

// RemoteNameFits accepts Cyrillic and № and refuses ï and bytes that are not valid UTF-8. The
// upload is refused with RemoteNameRefusal's text before any request reaches the server.
TEST_F(FaultServer, ANameWindows1251CannotCarryIsNotSent) {
    const auto folder = ScratchFolder();
    WriteFile(folder / "naïve€.txt", "text");
    auto p = Protocol();
    EXPECT_TRUE(RemoteNameFits("прайс № 5.txt"));
    EXPECT_FALSE(RemoteNameFits("naïve.txt"));
    EXPECT_FALSE(RemoteNameFits("\xff\xfe.txt"));  // not even UTF-8
    EXPECT_EQ(MessageOf([&] { p.PutFile("out", folder / "naïve€.txt", "naïve€.txt"); }),
              RemoteNameRefusal("naïve€.txt"));
    EXPECT_TRUE(server.Requests().empty());
}

// libcurl picks up http_proxy from the environment. The .invalid host cannot resolve, so the
// request succeeds only if it goes through the proxy, and a request sent to a proxy carries the
// absolute address as its target.
TEST_F(FaultServer, TheProxyOfTheEnvironmentIsUsed) {
    // The fault server stands in as the proxy: the request for a host that
    // does not exist reaches it with the whole address in its target.
    const std::string proxy = "http://127.0.0.1:" + std::to_string(server.Port());
    setenv("http_proxy", proxy.c_str(), 1);
    TConnectionSettings settings = server.Settings();
    settings.host = "supplier.invalid";
    settings.port = 80;
    TExchangeProtocol p(settings, port, [] { return false; });
    const auto size = p.GetFileInfo("in", "grouped").size;
    // Unset right after the call and before the checks, so later tests in the same process connect
    // directly.
    unsetenv("http_proxy");
    EXPECT_EQ(size, 1234567);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].find("\"target\": \"http://supplier.invalid/exch.php?user=demo"),
              std::string::npos)
        << requests[0];
}
