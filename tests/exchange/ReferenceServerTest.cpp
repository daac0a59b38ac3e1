// The protocol client against the reference server (nginx + PHP-FPM running
// server/exch.php), over HTTP and over HTTPS with a client certificate.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>

#include "ExchangeTestSupport.h"
#include "common/Exceptions.h"
#include "common/FileHelpers.h"
#include "common/ScriptedPort.h"
#include "exchange/ExchangeProtocol.h"
#include "exchange/HttpConnection.h"

using namespace exchange_test;
namespace fs = std::filesystem;

namespace {

// Runs the action and turns its outcome into text to compare. EAbort is caught first and gives
// "<abort>". Any other std::exception gives its what() text. Returning normally gives "<no
// failure>". Exceptions of other types pass through to the caller.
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

// Suffix for the test names. Any kind other than Plain is named "Https", so each TEST_P shows up
// as …/Http and …/Https.
std::string Name(const testing::TestParamInfo<TServerKind>& info) {
    return info.param == TServerKind::Plain ? "Http" : "Https";
}

// Shared by every Unique call in the process. The atomic pre-increment hands each call a distinct
// number, even if calls overlap.
std::atomic<int> uniqueCounter{0};

class ReferenceServer : public testing::TestWithParam<TServerKind> {
protected:
    // Records what the protocol reports while it works; the tests read Progress() and Statuses()
    // from it afterwards.
    TScriptedPort port;
    // The demo user's folder as the server stores it, so a test can read or check the served and
    // uploaded files directly on disk.
    fs::path Home() const { return ServerRoot(GetParam()) / "users" / "demo"; }
    // Builds a protocol from the server settings for the current parameter. With resume false,
    // partial local copies are not continued (see ConditionalFetch). The third argument always
    // returns false.
    TExchangeProtocol Protocol(bool resume = true) {
        TConnectionSettings s = ServerSettings(GetParam());
        s.resume = resume;
        return TExchangeProtocol(s, port, [] { return false; });
    }
    // Gives stem-pid-counter, for example "order-4321-1" and then "order-4321-2". The process id
    // keeps runs that share the server apart, and the counter keeps calls within one run apart.
    static std::string Unique(const std::string& stem) {
        return stem + "-" + std::to_string(getpid()) + "-" + std::to_string(++uniqueCounter);
    }
};

}  // namespace

TEST_P(ReferenceServer, FileInformation) {
    auto p = Protocol();
    const TRemoteFileInfo info = p.GetFileInfo("in", "data5000.bin");
    EXPECT_EQ(info.name, "data5000.bin");
    EXPECT_EQ(info.size, 5000);
    // Times are in days, so 1.5e-5 days is about 1.3 s (1.5e-5 × 86400).
    EXPECT_NEAR(info.time, FileDateOf(Home() / "in" / "data5000.bin"), 1.5e-5);
    EXPECT_FALSE(p.GetFileInfo("in", "no-such-file").Found());
    // A missing file carries NoRemoteFileTime as its time, as well as reporting not found.
    EXPECT_EQ(p.GetFileInfo("in", "no-such-file").time, NoRemoteFileTime);
    // Same user with a wrong password. The whole server message, including its "\r" separator,
    // must reach the caller unchanged.
    TExchangeProtocol wrong(ServerSettings(GetParam(), true, "demo", "wrong"), port,
                            [] { return false; });
    EXPECT_EQ(MessageOf([&] { wrong.GetFileInfo("in", "data5000.bin"); }),
              "Ошибка авторизации.\rНеправильный логин или пароль!");
}

TEST_P(ReferenceServer, FetchFromAnOffset) {
    auto p = Protocol();
    const std::string whole = ReadFile(Home() / "in" / "data5000.bin");
    // The stream already holds the first 1000 bytes. Fetching from offset 1000 must append exactly
    // the rest, so the equality shows that the offset was sent and that nothing was duplicated.
    std::stringstream stream;
    stream << whole.substr(0, 1000);
    p.GetFile("in", "data5000.bin", 1000, stream);
    EXPECT_TRUE(stream.str() == whole);
    // The last progress report must reach 100 once the transfer is complete.
    EXPECT_EQ(port.Progress().back(), 100);
    std::stringstream missing;
    // A missing file fails with the status text and the server's body joined by "\r".
    EXPECT_EQ(MessageOf([&] { p.GetFile("in", "no-such-file", 0, missing); }),
              "Ошибка: Not Found\rNot found");
}

TEST_P(ReferenceServer, ConditionalFetch) {
    // Local parts are written with bytes the server's file does not hold, so
    // the result shows from which offset the transfer ran.
    const auto folder = ScratchFolder();
    const fs::path server = Home() / "in" / "data5000.bin";
    const std::string whole = ReadFile(server);
    const TDateTime serverTime = FileDateOf(server);
    const auto local = folder / "data5000.bin";
    const std::string marked = std::string(1000, 'x');
    auto p = Protocol();

    // No local copy: fetched from 0 and stamped with the server's time.
    EXPECT_TRUE(p.GetFileIfNewer("in", "Получение файла", local, "data5000.bin"));
    EXPECT_TRUE(ReadFile(local) == whole);
    EXPECT_NEAR(FileDateOf(local), serverTime, 1.5e-5);
    EXPECT_EQ(port.Statuses().back(), "Получение файла");
    // Same size and time: nothing transferred (the marked copy stays).
    WriteFile(local, marked + whole.substr(1000));
    // 1000 marked bytes plus the 4000-byte tail give 5000, the server's size. Together with the
    // server's time, this counts as already up to date.
    SetFileDateOf(local, serverTime);
    EXPECT_FALSE(p.GetFileIfNewer("in", "s", local, "data5000.bin"));
    EXPECT_TRUE(ReadFile(local) == marked + whole.substr(1000));
    // 1000 bytes with the server's time: resumed at 1000.
    WriteFile(local, marked);
    SetFileDateOf(local, serverTime);
    EXPECT_TRUE(p.GetFileIfNewer("in", "s", local, "data5000.bin"));
    EXPECT_TRUE(ReadFile(local) == marked + whole.substr(1000));
    // A second within the tolerance counts as the same time.
    WriteFile(local, marked);
    // One second older is still treated as the same time, so the transfer resumes at 1000 and the
    // marked bytes stay.
    SetFileDateOf(local, serverTime - 1.0 / 86400);
    EXPECT_TRUE(p.GetFileIfNewer("in", "s", local, "data5000.bin"));
    EXPECT_TRUE(ReadFile(local) == marked + whole.substr(1000));
    // The same part, but older: fetched again from 0, the part emptied first.
    WriteFile(local, marked);
    // Three seconds older is outside the tolerance, so the tolerance lies between one and three
    // seconds. The file is fetched again from 0.
    SetFileDateOf(local, serverTime - 3.0 / 86400);
    EXPECT_TRUE(p.GetFileIfNewer("in", "s", local, "data5000.bin"));
    EXPECT_TRUE(ReadFile(local) == whole);
    // Larger than the server's file: fetched again from 0.
    WriteFile(local, marked + whole);
    SetFileDateOf(local, serverTime);
    EXPECT_TRUE(p.GetFileIfNewer("in", "s", local, "data5000.bin"));
    EXPECT_TRUE(ReadFile(local) == whole);
    // An empty server file and a missing one are not transferred.
    EXPECT_FALSE(p.GetFileIfNewer("in", "s", folder / "empty.bin", "empty.bin"));
    EXPECT_FALSE(p.GetFileIfNewer("in", "s", folder / "none.bin", "none.bin"));
    // The empty server file produced no local file at all.
    EXPECT_FALSE(fs::exists(folder / "empty.bin"));
    // Without the resume switch every request transfers from 0.
    auto always = Protocol(false);
    WriteFile(local, marked);
    SetFileDateOf(local, serverTime);
    EXPECT_TRUE(always.GetFileIfNewer("in", "s", local, "data5000.bin"));
    EXPECT_TRUE(ReadFile(local) == whole);
    // With resume off, even the empty server file is fetched, leaving a zero-length local file.
    // This is unlike the resume case above, where no file is created.
    EXPECT_TRUE(always.GetFileIfNewer("in", "s", folder / "empty.bin", "empty.bin"));
    EXPECT_EQ(FileSizeOf(folder / "empty.bin"), 0);
}

TEST_P(ReferenceServer, NamesAndCredentialsThatNeedEncoding) {
    const auto folder = ScratchFolder();
    auto p = Protocol();
    // The listing must decode names holding a blank, "&", "+" and Cyrillic letters.
    const auto names = p.GetFolderList("in");
    for (const char* name :
         {"a b&c+d.txt", "data5000.bin", "empty.bin", "readme.txt", "прайс.txt"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    }
    EXPECT_TRUE(p.GetFileIfNewer("in", "s", folder / "a b&c+d.txt", "a b&c+d.txt"));
    EXPECT_EQ(ReadFile(folder / "a b&c+d.txt"), "blank and ampersand");
    EXPECT_TRUE(p.GetFileIfNewer("in", "s", folder / "прайс.txt", "прайс.txt"));
    EXPECT_EQ(ReadFile(folder / "прайс.txt"), "cyrillic");
    // This login and password contain query-string characters. Authenticating proves they are
    // encoded in the request.
    TExchangeProtocol other(ServerSettings(GetParam(), true, "a&b c", "p&ss+w #%"), port,
                            [] { return false; });
    EXPECT_EQ(other.GetFileInfo("in", "data5000.bin").size, 5000);
}

TEST_P(ReferenceServer, Upload) {
    const auto folder = ScratchFolder();
    const std::string name = Unique("order") + ".dbf";
    std::string bytes;
    // 70000 bytes of i*7 truncated to char. Because 7 and 256 share no factor, every byte value
    // occurs.
    for (int i = 0; i < 70000; ++i) bytes += static_cast<char>(i * 7);
    WriteFile(folder / "order.dbf", bytes);
    auto p = Protocol();
    p.PutFile("orders", folder / "order.dbf", name);
    EXPECT_TRUE(ReadFile(Home() / "orders" / name) == bytes);
    // Progress must reach 100 exactly once and end back at 0.
    EXPECT_EQ(port.Progress().back(), 0);
    EXPECT_EQ(std::count(port.Progress().begin(), port.Progress().end(), 100), 1);
    // An empty file is an upload too; a folder outside the list is refused.
    WriteFile(folder / "empty", "");
    // The same remote name in a different folder, with an empty body, still creates the file.
    p.PutFile("out", folder / "empty", name);
    EXPECT_TRUE(fs::exists(Home() / "out" / name));
    // A folder the server does not know gives 400. The message names the local path, then "\r\n",
    // the status and the server text.
    EXPECT_EQ(MessageOf([&] { p.PutFile("prices2", folder / "empty", name); }),
              "Не удалось отправить файл:" + (folder / "empty").string() +
                  "\r\nBad Request(400)\rBad folder");
}

TEST_P(ReferenceServer, UploadsGoOnlyIntoOrdersAndOut) {
    const auto folder = ScratchFolder();
    WriteFile(folder / "x.inf", "Password=mine\r\n");
    auto p = Protocol();
    // folder, accepted
    const std::pair<const char*, bool> cases[] = {
        {"orders", true}, {"out", true},     {"info", false},
        {"prices", false}, {"images", false}, {"in", false},
    };
    for (const auto& [dir, accepted] : cases) {
        // A fresh name for each case, so the log line found below belongs to this case only.
        const std::string name = Unique("upload") + ".inf";
        const std::string message = MessageOf([&] { p.PutFile(dir, folder / "x.inf", name); });
        if (accepted) {
            EXPECT_EQ(message, "<no failure>") << dir;
            EXPECT_TRUE(fs::exists(Home() / dir / name)) << dir;
        } else {
            EXPECT_EQ(message, "Не удалось отправить файл:" + (folder / "x.inf").string() +
                                   "\r\nForbidden(403)\rUploads go only into orders and out")
                << dir;
            EXPECT_FALSE(fs::exists(Home() / dir / name)) << dir;
        }
        // Each refusal is in the request log: user, kind 3, folder/file, 403.
        const std::vector<std::string> log = ServerLog(GetParam());
        // Searching from the end takes the newest matching line.
        const auto line = std::find_if(log.rbegin(), log.rend(), [&](const std::string& l) {
            return l.find(std::string(dir) + "/" + name) != std::string::npos;
        });
        ASSERT_NE(line, log.rend()) << dir;
        // Accepted uploads must be logged with " 200". Refusals must be logged as kind 3, then
        // folder/name, size 0 and 403.
        EXPECT_NE(line->find(accepted ? " 200" : " 3 " + std::string(dir) + "/" + name + " 0 403"),
                  std::string::npos)
            << *line;
    }
}

TEST_P(ReferenceServer, NoLogHoldsThePassword) {
    auto p = Protocol();
    p.GetFileInfo("in", "data5000.bin");
    // The user whose password needs encoding too ("p&ss+w #%").
    TConnectionSettings other = ServerSettings(GetParam(), true, "a&b c", "p&ss+w #%");
    TExchangeProtocol q(other, port, [] { return false; });
    q.GetFileInfo("in", "data5000.bin");
    const std::string access = ReadFile(ServerRoot(GetParam()) / "run" / "nginx-access.log");
    const std::string requests = ReadFile(ServerRoot(GetParam()) / "exch.log");
    // ASSERT first: if the masked entry is absent, the log is not the expected one, and the
    // absence checks below would prove nothing.
    ASSERT_NE(access.find("user=demo&pass=***"), std::string::npos) << access.substr(0, 400);
    for (const std::string& secret :
         {std::string("pass=demo"), EncodeQueryValue("p&ss+w #%"), std::string("p&ss")}) {
        EXPECT_EQ(access.find(secret), std::string::npos) << secret;
        EXPECT_EQ(requests.find(secret), std::string::npos) << secret;
    }
}

TEST_P(ReferenceServer, ACutUploadLeavesNothing) {
    const std::string name = Unique("cut") + ".dbf";
    THttpConnection http(ServerSettings(GetParam()));
    // The source hands out 100 'c' bytes and throws on its next call. The server therefore
    // receives far fewer than the 5000 bytes announced.
    size_t sent = 0;
    const auto source = [&](char* buffer, size_t size) -> size_t {
        if (sent >= 100) throw std::runtime_error("cut");
        const size_t n = std::min<size_t>(size, 100);
        std::fill(buffer, buffer + n, 'c');
        sent += n;
        return n;
    };
    const auto sink = [](const char*, size_t, const THttpOutcome&) { return true; };
    // Request kind 3 is the upload, aimed at orders under the unique name.
    const std::string target =
        ServerSettings(GetParam()).requestPrefix + "3&dir=orders&file=" + EncodeQueryValue(name);
    EXPECT_THROW(http.Post(target, 5000, source, sink, [] {}), std::runtime_error);
    // Give the server a moment to notice the cut.
    usleep(200000);
    // No entry may contain the name, and no ".part" file of any name may remain in orders.
    for (const auto& entry : fs::directory_iterator(Home() / "orders")) {
        EXPECT_EQ(entry.path().filename().string().find(name), std::string::npos) << entry.path();
        EXPECT_NE(entry.path().extension(), ".part") << entry.path();
    }
}

TEST_P(ReferenceServer, NoWayOutOfTheUsersRoot) {
    THttpConnection http(ServerSettings(GetParam()));
    const std::string prefix = ServerSettings(GetParam()).requestPrefix;
    // Traversal in dir or file through "..", encoded "/" and "\", absolute paths, an encoded NUL
    // and the "users" folder. Kinds 1–4 are covered.
    const char* attempts[] = {
        "1&dir=../x&file=a&pos=0",
        "1&dir=..&file=secret.txt&pos=0",
        "1&dir=in&file=..%2f..%2f..%2fsecret.txt&pos=0",
        "1&dir=in&file=..%5c..%5csecret.txt&pos=0",
        "1&dir=in&file=%2fetc%2fpasswd&pos=0",
        "2&dir=%2ftmp&file=x",
        "2&dir=in&file=..",
        "2&dir=in&file=data5000.bin%00.txt",
        "2&dir=users&file=x",
        "3&dir=orders&file=..%2f..%2fevil",
        "4&dir=..",
        "4&dir=in%2f..",
    };
    for (const char* attempt : attempts) {
        std::string body;
        const auto sink = [&](const char* data, size_t size, const THttpOutcome&) {
            body.append(data, size);
            return true;
        };
        // Kind 3 is sent as a POST with an empty body; the other kinds are sent as GET.
        const THttpOutcome o =
            std::string(attempt)[0] == '3'
                ? http.Post(
                      prefix + attempt, 0, [](char*, size_t) { return size_t(0); }, sink, [] {})
                : http.Get(prefix + attempt, sink, [] {});
        EXPECT_EQ(o.status, 400) << attempt << ": " << body;
        // A refusal's body must not echo anything named "secret".
        EXPECT_EQ(body.find("secret"), std::string::npos) << attempt;
    }
    // Each refusal is logged with its status.
    int refused = 0;
    for (const auto& line : ServerLog(GetParam())) {
        // Counts every log line ending in " 400". The log may also hold refusals from earlier
        // tests, hence the at-least comparison below.
        if (line.size() > 4 && line.compare(line.size() - 4, 4, " 400") == 0) ++refused;
    }
    EXPECT_GE(refused, static_cast<int>(std::size(attempts)));
    // The upload attempt with "..%2f..%2fevil" must not have created a file at the server root.
    EXPECT_FALSE(fs::exists(ServerRoot(GetParam()) / "evil"));
}

// Each TEST_P runs once over HTTP and once over HTTPS.
INSTANTIATE_TEST_SUITE_P(, ReferenceServer,
                         testing::Values(TServerKind::Plain, TServerKind::Secure), Name);

TEST(ReferenceServerHttps, AClientWithoutCertificateIsRefused) {
    TScriptedPort port;
    // The second argument false gives settings for a client that sends no certificate.
    TExchangeProtocol p(ServerSettings(TServerKind::Secure, false), port, [] { return false; });
    EXPECT_EQ(MessageOf([&] { p.GetFileInfo("in", "data5000.bin"); }), "Ошибка: Bad Request");
    std::stringstream stream;
    const std::string message = MessageOf([&] { p.GetFile("in", "data5000.bin", 0, stream); });
    // rfind(…, 0) == 0 checks that the message starts with this prefix. The rest is the server's
    // HTML page.
    EXPECT_EQ(message.rfind("Ошибка: Bad Request\r<html>", 0), 0u) << message;
    EXPECT_NE(message.find("No required SSL certificate was sent"), std::string::npos) << message;
    // The refused fetch wrote nothing into the target stream.
    EXPECT_TRUE(stream.str().empty());
}

TEST(ReferenceServerHttps, AServerNotTrustedIsNotTalkedTo) {
    TScriptedPort port;
    TConnectionSettings settings = ServerSettings(TServerKind::Secure);
    // The system's store does not know the server's self-signed certificate.
    settings.trustFile.clear();
    TExchangeProtocol p(settings, port, [] { return false; });
    // The same reason follows each operation's own opening sentence.
    const std::string why =
        "\rСертификат сервера 127.0.0.1 не заслуживает доверия: он выдан неизвестным центром "
        "сертификации (сертификат сервера поставщика кладется в папку openssl под именем "
        "server.crt).";
    EXPECT_EQ(MessageOf([&] { p.GetFileInfo("in", "data5000.bin"); }),
              "Не удается получить сведения о файле \"data5000.bin\"." + why);
    std::stringstream stream;
    EXPECT_EQ(MessageOf([&] { p.GetFile("in", "data5000.bin", 0, stream); }),
              "Не удается открыть файл \"data5000.bin\"." + why);
}

TEST(ReferenceServerHttps, AnExpiredCertificateIsRefusedEvenWhenTrusted) {
    // The server's own certificate is trusted, but it ran out in 2001 (and
    // names another host): the dates are checked first.
    TScriptedPort port;
    // The Expired server kind, with the second settings argument false.
    TExchangeProtocol p(ServerSettings(TServerKind::Expired, false), port, [] { return false; });
    EXPECT_EQ(MessageOf([&] { p.GetFileInfo("in", "data5000.bin"); }),
              "Не удается получить сведения о файле \"data5000.bin\".\rСрок действия "
              "сертификата сервера 127.0.0.1 истек.");
}
