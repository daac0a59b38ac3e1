// A whole exchange with a server that asks every client for a certificate.
#include <gtest/gtest.h>

#include "ExchangeTestSupport.h"
#include "SessionTestSupport.h"

namespace fs = std::filesystem;
using namespace exchange_test;

TEST(SecureSession, WithoutACertificateTheServerRefusesAndTheLogSaysSo) {
    TSessionFixture f("s33", TInstallationOptions{}, TServerKind::Secure);
    ASSERT_FALSE(fs::exists(f.Folder() / "openssl" / "certificate.crt"));
    f.SetParams({"SSL_PAS=pass phrase"});
    const TExchangeOutcome outcome = f.Run(ExchangeAction::GetPrice);
    EXPECT_EQ(outcome.result, TModalResult::Abort);
    EXPECT_EQ(outcome.error, "Ошибка: Bad Request");
    EXPECT_EQ(outcome.attempts, 1);
    const std::string log = f.Log();
    EXPECT_NE(log.find("Соединение с Web-сервером"), std::string::npos) << log;
    EXPECT_NE(log.find("Ошибка: Ошибка: Bad Request"), std::string::npos) << log;
    // The web server turned the first request away before the exchange
    // script saw it.
    EXPECT_TRUE(f.ServerRequests().empty());
}
