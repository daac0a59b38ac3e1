// HTTPS as a browser checks it: the server's chain against the system's store
// plus the data folder's "openssl/server.crt", its host name and its dates.
// Only a certificate that passes all three is talked to; the others end with
// a sentence naming the host and the reason.
#include <gtest/gtest.h>

#include "ExchangeTestSupport.h"
#include "common/ScriptedPort.h"
#include "exchange/ExchangeProtocol.h"

using namespace exchange_test;
namespace fs = std::filesystem;

namespace {

std::string MessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "<no failure>";
}

TEST(ServerCertificate, OnlyATrustedValidCertificateForThisHostPasses) {
    const std::string info = "Не удается получить сведения о файле \"params.inf\".\r";
    const std::string untrusted =
        info +
        "Сертификат сервера 127.0.0.1 не заслуживает доверия: он выдан неизвестным центром "
        "сертификации (сертификат сервера поставщика кладется в папку openssl под именем "
        "server.crt).";
    // served: the certificate the server shows; trusted: the data folder's
    // server.crt ("" none); the failure text, empty when it passes.
    struct TCase {
        const char* served;
        const char* trusted;
        std::string failure;
    } cases[] = {
        {"local", "ca", ""},
        {"local", "local", ""},  // the server's own certificate alone
        {"other-host", "ca",
         info + "Сертификат сервера выдан для другого адреса, а не для 127.0.0.1."},
        {"expired", "ca", info + "Срок действия сертификата сервера 127.0.0.1 истек."},
        {"unknown-ca", "ca", untrusted},
        {"local", "", untrusted},
    };
    for (const auto& c : cases) {
        TFaultServer server(c.served);
        const fs::path folder = ScratchFolder();
        if (*c.trusted) {
            fs::create_directories(folder / "openssl");
            fs::copy_file(fs::path(MIRVAK_TEST_DATA) / "tls" / (std::string(c.trusted) + ".crt"),
                          folder / "openssl" / "server.crt");
        }
        TExchangeParams params;
        params.httpHost = "127.0.0.1";
        params.httpName = "demo";
        params.httpPort = server.Port();
        params.httpSsl = true;
        TConnectionSettings settings = MakeConnectionSettings(params, folder);
        settings.connectSeconds = settings.stallSeconds = 5;
        TScriptedPort port;
        TExchangeProtocol p(settings, port, [] { return false; });
        const std::string message = MessageOf([&] {
            EXPECT_EQ(p.GetFileInfo("info", "params.inf").size, 5000);
        });
        const std::string label = std::string(c.served) + " / " + c.trusted;
        if (c.failure.empty()) {
            EXPECT_EQ(message, "<no failure>") << label;
            EXPECT_EQ(server.Requests().size(), 1u) << label;
        } else {
            EXPECT_EQ(message, c.failure) << label;
            EXPECT_TRUE(server.Requests().empty()) << label;
        }
    }
}

TEST(ServerCertificate, AnUnreadableTrustFileIsSaidSo) {
    TFaultServer server("local");
    const fs::path folder = ScratchFolder();
    fs::create_directories(folder / "openssl");
    WriteFile(folder / "openssl" / "server.crt", "not a certificate");
    TExchangeParams params;
    params.httpHost = "127.0.0.1";
    params.httpPort = server.Port();
    params.httpSsl = true;
    TScriptedPort port;
    TExchangeProtocol p(MakeConnectionSettings(params, folder), port, [] { return false; });
    EXPECT_EQ(MessageOf([&] { p.GetFileInfo("info", "params.inf"); }),
              "Не удается получить сведения о файле \"params.inf\".\rДоверенные сертификаты не "
              "удалось прочитать (файл server.crt папки openssl).");
}

}  // namespace

namespace {

// The client certificate goes only when the customer turned it on; a
// certificate merely made (self-signed, as the dialog makes one) or lying in
// the folder changes nothing.
TEST(ClientCertificate, SentOnlyWhenTurnedOn) {
    // check: how the server asks; files: the data folder's certificate pair;
    // on: the customer's choice; passes; sent: the server saw a certificate.
    struct TCase {
        const char* check;
        const char* files;
        bool on;
        bool passes;
        bool sent;
    } cases[] = {
        {"optional", "self-made", false, true, false},
        {"optional", "client", false, true, false},
        {"optional", "client", true, true, true},
        {"required", "client", false, false, false},
        {"required", "client", true, true, true},
    };
    const fs::path tls = fs::path(MIRVAK_TEST_DATA) / "tls";
    for (const auto& c : cases) {
        TFaultServer server("local", c.check);
        const fs::path folder = ScratchFolder();
        fs::create_directories(folder / "openssl");
        fs::copy_file(tls / "ca.crt", folder / "openssl" / "server.crt");
        fs::copy_file(tls / (std::string(c.files) + ".crt"), folder / "openssl" / "certificate.crt");
        fs::copy_file(tls / (std::string(c.files) + ".key"), folder / "openssl" / "certificate.key");
        TExchangeParams params;
        params.httpHost = "127.0.0.1";
        params.httpName = "demo";
        params.httpPort = server.Port();
        params.httpSsl = true;
        params.clientCertificate = c.on;
        TScriptedPort port;
        TExchangeProtocol p(MakeConnectionSettings(params, folder), port, [] { return false; });
        const std::string label = std::string(c.check) + " " + c.files + (c.on ? " on" : " off");
        const std::string message = MessageOf([&] { p.GetFileInfo("info", "params.inf"); });
        if (!c.passes) {
            EXPECT_NE(message.find("Не удается получить сведения о файле"), std::string::npos)
                << label << ": " << message;
            continue;
        }
        EXPECT_EQ(message, "<no failure>") << label;
        const auto requests = server.Requests();
        ASSERT_EQ(requests.size(), 1u) << label;
        EXPECT_NE(requests[0].find(c.sent ? "\"client_certificate\": true"
                                          : "\"client_certificate\": false"),
                  std::string::npos)
            << label << ": " << requests[0];
    }
}

}  // namespace
