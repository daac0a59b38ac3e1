/*
 * Tests how exchange parameters become connection settings. The host field is split into host and
 * path; the user and password are percent-encoded into a request prefix; port, resume and SSL are
 * copied across; client-certificate, key and server-trust files are looked up under the data
 * folder's openssl subfolder.
 */
#include <gtest/gtest.h>

#include "ExchangeTestSupport.h"
#include "exchange/ClientCertificateChoice.h"
#include "exchange/ConnectionSettings.h"

using namespace exchange_test;

// The whole field is trimmed, then split at the first slash. Only the host is trimmed again, so "
// server / shop " gives host "server" and path "/ shop/". A trailing slash is added to the path
// when it has none.
TEST(ConnectionSettings, HostAndPathSplitAtTheFirstSlash) {
    struct TCase {
        const char* httpHost;
        const char* host;
        const char* path;
    } cases[] = {
        {"server", "server", ""},
        {" server ", "server", ""},
        {"server/shop/cgi", "server", "/shop/cgi/"},
        {"server/shop/", "server", "/shop/"},
        {"server/", "server", "/"},
        {" server / shop ", "server", "/ shop/"},
    };
    for (const auto& c : cases) {
        TExchangeParams params;
        params.httpHost = c.httpHost;
        params.httpName = "u";
        params.httpPass = "p";
        const TConnectionSettings s = MakeConnectionSettings(params, {});
        EXPECT_EQ(s.host, c.host) << c.httpHost;
        EXPECT_EQ(s.path, c.path) << c.httpHost;
        // The prefix is the path followed by exch.php and the user, pass and sect query keys, with
        // sect left for the caller to fill in.
        EXPECT_EQ(s.requestPrefix, std::string(c.path) + "exch.php?user=u&pass=p&sect=")
            << c.httpHost;
    }
}

TEST(ConnectionSettings, SwitchesAndPortAreTakenOver) {
    TExchangeParams params;
    params.httpHost = "h";
    params.httpPort = 8443;
    // httpRest maps to resume and httpSsl maps to secure.
    params.httpRest = true;
    params.httpSsl = true;
    const TConnectionSettings s = MakeConnectionSettings(params, {});
    EXPECT_EQ(s.port, 8443);
    EXPECT_TRUE(s.resume);
    EXPECT_TRUE(s.secure);
}

TEST(ConnectionSettings, QueryValuesAreEncodedAsWindows1251) {
    EXPECT_EQ(EncodeQueryValue("demo"), "demo");
    // Reserved characters, spaces and '%' become uppercase %XX escapes.
    EXPECT_EQ(EncodeQueryValue("p&ss w+d#1%"), "p%26ss%20w%2Bd%231%25");
    EXPECT_EQ(EncodeQueryValue("прайс.zip"), "%EF%F0%E0%E9%F1.zip");
    // The length is passed explicitly, so an embedded NUL is encoded instead of ending the string.
    EXPECT_EQ(EncodeQueryValue(std::string("a\0b", 3)), "a%00b");
    // Letters, digits, '-', '_', '.', '~' and parentheses are left as they are.
    EXPECT_EQ(EncodeQueryValue("a-b_c.d~e(1)"), "a-b_c.d~e(1)");
    TExchangeParams params;
    params.httpHost = "h/p";
    params.httpName = "a&b c";
    params.httpPass = "p&ss";
    EXPECT_EQ(MakeConnectionSettings(params, {}).requestPrefix,
              "/p/exch.php?user=a%26b%20c&pass=p%26ss&sect=");
}

TEST(ConnectionSettings, ClientCertificateOnlyWhenChosenAndKeyAndCertificateExist) {
    const auto folder = ScratchFolder();
    std::filesystem::create_directories(folder / "openssl");
    TExchangeParams params;
    params.httpHost = "h";
    params.clientCertificate = true;
    WriteFile(folder / "openssl" / "certificate.crt", "x");
    // A certificate without a key yields no client certificate at all.
    EXPECT_TRUE(MakeConnectionSettings(params, folder).certificateFile.empty());
    WriteFile(folder / "openssl" / "Certificate.KEY", "x");
    const TConnectionSettings s = MakeConnectionSettings(params, folder);
    // The file names are matched without regard to case, and the paths come back spelled as they
    // are on disk.
    EXPECT_EQ(s.certificateFile, folder / "openssl" / "certificate.crt");
    EXPECT_EQ(s.keyFile, folder / "openssl" / "Certificate.KEY");
    // Both files there, but the customer has not turned the certificate on.
    params.clientCertificate = false;
    EXPECT_TRUE(MakeConnectionSettings(params, folder).certificateFile.empty());
}

TEST(ConnectionSettings, TheClientCertificateChoiceIsKeptInTheProgramSettings) {
    const auto folder = ScratchFolder();
    EXPECT_FALSE(ClientCertificateChosen(folder));
    ChooseClientCertificate(folder, true);
    EXPECT_TRUE(ClientCertificateChosen(folder));
    ChooseClientCertificate(folder, false);
    EXPECT_FALSE(ClientCertificateChosen(folder));
    // An empty folder counts as not chosen.
    EXPECT_FALSE(ClientCertificateChosen({}));
}

TEST(ConnectionSettings, TheServersOwnCertificateIsTrustedWhenTheDataFolderHoldsIt) {
    const auto folder = ScratchFolder();
    std::filesystem::create_directories(folder / "openssl");
    TExchangeParams params;
    params.httpHost = "h";
    EXPECT_TRUE(MakeConnectionSettings(params, folder).trustFile.empty());
    WriteFile(folder / "openssl" / "Server.CRT", "x");
    EXPECT_EQ(MakeConnectionSettings(params, folder).trustFile, folder / "openssl" / "Server.CRT");
    // Without a data folder, no trust file is looked up.
    EXPECT_TRUE(MakeConnectionSettings(params, {}).trustFile.empty());
}
