// The client key and certificate maker with the system's OpenSSL program.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "ExchangeTestSupport.h"
#include "common/ChildProcess.h"
#include "common/DateTime.h"
#include "common/Exceptions.h"
#include "common/IniFile.h"
#include "common/ScriptedPort.h"
#include "exchange/ExchangeProtocol.h"
#include "exchange/SslCertMaker.h"

using namespace exchange_test;
namespace fs = std::filesystem;

namespace {

// A data folder whose "openssl" subfolder holds the installation's openssl.cnf.
fs::path DataFolderWithConfig() {
    // Each test gets its own copy of the installation's openssl.cnf, which the maker rewrites.
    fs::path data = ScratchFolder();
    fs::create_directories(data / "openssl");
    fs::copy_file(fs::path(MIRVAK_TEST_DATA) / "openssl" / "openssl.cnf",
                  data / "openssl" / "openssl.cnf");
    return data;
}

std::string X509(const fs::path& certificate, const std::vector<std::string>& options) {
    std::vector<std::string> args{"x509", "-noout", "-in", certificate.string()};
    args.insert(args.end(), options.begin(), options.end());
    auto r = RunChildProcess("openssl", args, {});
    // A failed run is reported, but its output is still returned.
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    return r.output;
}

std::string MessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        // Returning the text rather than asserting lets one EXPECT_EQ check both that an action
        // failed and the exact message; a normal return gives "<no failure>".
        return e.what();
    }
    return "<no failure>";
}

TSslCertSubject SampleSubject() {
    // The quotes in the organization check that they survive writing to the config and reading it
    // back.
    return {"Тверская обл.", "Тверь", "ООО \"Ромашка\"", "Shop 12", "shop12@example.ru"};
}

TEST(SslCertMaker, ReadsTheSubjectFromTheWindows1251Config) {
    TSslCertMaker maker(DataFolderWithConfig());
    TSslCertSubject s = maker.ReadSubject();
    // These values come from the openssl.cnf under MIRVAK_TEST_DATA, which is read as
    // Windows-1251.
    EXPECT_EQ(s.stateName, "Moscow region");
    EXPECT_EQ(s.localityName, "Москва");
    EXPECT_EQ(s.organizationName, "ООО Ромашка");
    EXPECT_EQ(s.commonName, "Shop 12");
    EXPECT_EQ(s.emailAddress, "shop@example.ru");
}

TEST(SslCertMaker, MakesAKeyAndACertificateForIt) {
    fs::path data = DataFolderWithConfig();
    TSslCertMaker maker(data);
    // The data folder holds no openssl program, so the maker falls back to the one on PATH.
    EXPECT_EQ(maker.OpensslProgram, "openssl") << "no program of the installation: the system's";
    TScriptedPort port;
    TUserInterfaceScope scope(port);
    // With 30.7 days to expiry, the checks below pass at 29 days and fail at 31, which pins the
    // validity to about 30 whole days.
    maker.Make(SampleSubject(), Today() + 30.7, "секрет pass");

    // Windows-1251 in the file, both spellings of locality and organization.
    TIniFile ini(maker.ConfigFile());
    EXPECT_EQ(ini.ReadString("req_distinguished_name", "localityName_default"), "Тверь");
    EXPECT_EQ(ini.ReadString("req_distinguished_name", "organizationName_default"),
              "ООО \"Ромашка\"");
    // This byte sequence is searched for in the raw file, so the check is on the stored encoding
    // and not on what TIniFile decodes.
    EXPECT_NE(ReadFile(maker.ConfigFile()).find("\xD2\xE2\xE5\xF0\xFC"), std::string::npos);
    EXPECT_EQ(ini.ReadString("v3_ca", "basicConstraints"), "critical,CA:true")
        << "the rest of the file is kept";

    const fs::path crt = data / "openssl" / "certificate.crt";
    const fs::path key = data / "openssl" / "certificate.key";
    ASSERT_TRUE(fs::exists(crt));
    ASSERT_TRUE(fs::exists(key));
    const std::string subject = X509(crt, {"-subject"});
    EXPECT_NE(subject.find("C = RU"), std::string::npos) << subject;
    EXPECT_NE(subject.find("CN = Shop 12"), std::string::npos) << subject;
    EXPECT_NE(subject.find("emailAddress = shop12@example.ru"), std::string::npos) << subject;
    // Valid for 30 days from now.
    auto checkend = [&](int seconds) {
        // openssl x509 -checkend exits 0 only if the certificate is still valid that many seconds
        // from now.
        return RunChildProcess("openssl", {"x509", "-noout", "-in", crt.string(), "-checkend",
                                           std::to_string(seconds)})
            .exitCode;
    };
    EXPECT_EQ(checkend(29 * 86400), 0);
    EXPECT_NE(checkend(31 * 86400), 0);
    // The certificate belongs to the key made by the first run.
    auto modulusOfKey =
        RunChildProcess("openssl", {"rsa", "-noout", "-modulus", "-in", key.string()});
    EXPECT_EQ(modulusOfKey.exitCode, 0) << modulusOfKey.errors;
    // Equal moduli show that the certificate was made from this key.
    EXPECT_EQ(X509(crt, {"-modulus"}), modulusOfKey.output);
}

TEST(SslCertMaker, ExpiryDates) {
    const TDateTime today = EncodeDate(2026, 12, 12);
    EXPECT_EQ(TSslCertMaker::DefaultExpiry(today), EncodeDate(2036, 12, 12));
    // 2034 has no 29 February, so ten years from 2024-02-29 lands on the 28th.
    EXPECT_EQ(TSslCertMaker::DefaultExpiry(EncodeDate(2024, 2, 29)), EncodeDate(2034, 2, 28));
    EXPECT_EQ(TSslCertMaker::DaysUntil(today, today), 0);
    EXPECT_EQ(TSslCertMaker::DaysUntil(today, today + 0.99), 0);
    EXPECT_EQ(TSslCertMaker::DaysUntil(today, today + 1), 1);
    // The ten years from 2026-12-12 include the leap days of 2028, 2032 and 2036, so they span
    // 3653 days; starting half a day later leaves 3652.5, counted as 3652.
    EXPECT_EQ(TSslCertMaker::DaysUntil(today + 0.5, EncodeDate(2036, 12, 12)), 3652);
}

TEST(SslCertMaker, PassPhraseNeverOnTheCommandLine) {
    fs::path data = DataFolderWithConfig();
    // A stand-in program that records its command line and environment.
    fs::path program = data / "openssl" / "openssl";
    // The script appends its arguments, then the MIRVAK_SSL_PASS value in brackets, to runs.txt in
    // its working directory.
    WriteFile(program,
              "#!/bin/sh\nprintf '%s\\n' \"$*\" >> runs.txt\n"
              "printf '[%s]\\n' \"$MIRVAK_SSL_PASS\" >> runs.txt\n");
    // owner_all makes the script executable.
    fs::permissions(program, fs::perms::owner_all);
    TSslCertMaker maker(data);
    EXPECT_EQ(maker.OpensslProgram, program.string()) << "the installation's program comes first";
    // The quote in the pass phrase would break shell quoting if it were put on a command line; the
    // second argument becomes -days.
    maker.MakeKeyAndCertificate("s3cr\"et word", 0);
    maker.MakeKeyAndCertificate("", 1);
    // Each call runs genrsa and then req with relative file names, so the runs happen inside the
    // openssl folder, and the pass phrase reaches them only through env:MIRVAK_SSL_PASS, even when
    // it is empty.
    EXPECT_EQ(ReadFile(data / "openssl" / "runs.txt"),
              "genrsa -out certificate.key -passout env:MIRVAK_SSL_PASS\n[s3cr\"et word]\n"
              "req -new -config openssl.cnf -x509 -days 0 -batch -key certificate.key -passin "
              "env:MIRVAK_SSL_PASS -passout env:MIRVAK_SSL_PASS -out certificate.crt\n"
              "[s3cr\"et word]\n"
              "genrsa -out certificate.key -passout env:MIRVAK_SSL_PASS\n[]\n"
              "req -new -config openssl.cnf -x509 -days 1 -batch -key certificate.key -passin "
              "env:MIRVAK_SSL_PASS -passout env:MIRVAK_SSL_PASS -out certificate.crt\n[]\n");
}

TEST(SslCertMaker, Failures) {
    fs::path data = DataFolderWithConfig();
    TSslCertMaker maker(data);

    // The program is missing.
    maker.OpensslProgram = (data / "no" / "openssl").string();
    // The message is a fixed text followed by the full path of the program.
    EXPECT_EQ(MessageOf([&] { maker.MakeKeyAndCertificate("x", 1); }),
              "Нет такого файла или каталога: " + maker.OpensslProgram);

    // A key run that fails; a certificate run that fails.
    fs::path program = data / "fails";
    // The script exits 1 only when its first argument equals $FAIL, which it inherits from this
    // process.
    WriteFile(program, "#!/bin/sh\n[ \"$1\" = \"$FAIL\" ] && exit 1\nexit 0\n");
    fs::permissions(program, fs::perms::owner_all);
    maker.OpensslProgram = program.string();
    ::setenv("FAIL", "genrsa", 1);
    // The two messages tell which of the two runs failed.
    EXPECT_EQ(MessageOf([&] { maker.MakeKeyAndCertificate("x", 1); }), "Ошибка создания ключа");
    ::setenv("FAIL", "req", 1);
    EXPECT_EQ(MessageOf([&] { maker.MakeKeyAndCertificate("x", 1); }),
              "Ошибка создания сертификата");
    ::unsetenv("FAIL");

    // A program that hangs is killed after the bound.
    WriteFile(program, "#!/bin/sh\nsleep 30\n");
    // The script sleeps for 30 seconds while the bound is 300 ms; the hang is reported as a key
    // failure because genrsa runs first.
    maker.Timeout = std::chrono::milliseconds(300);
    EXPECT_EQ(MessageOf([&] { maker.MakeKeyAndCertificate("x", 1); }), "Ошибка создания ключа");

    // The real program with a configuration it cannot use.
    maker.OpensslProgram = "openssl";
    maker.Timeout = std::chrono::minutes(2);
    // The bare [ req ] section lets genrsa succeed and makes req fail, so the key is left behind.
    WriteFile(maker.ConfigFile(), "[ req ]\r\n");
    EXPECT_EQ(MessageOf([&] { maker.MakeKeyAndCertificate("x", 1); }),
              "Ошибка создания сертификата");
    EXPECT_TRUE(fs::exists(data / "openssl" / "certificate.key"));
}

TEST(SslCertMaker, ConfigWithoutTheSectionGetsTheKeys) {
    // Questions with "_default" answers, or ("prompt = no") the answers alone.
    struct Case {
        std::string req;
        std::vector<std::string> keys;
    };
    // Without prompt = no, each field is written as a question key with a _default answer; with
    // it, only the answers are written.
    std::vector<Case> cases{
        {"",
         {"stateOrProvinceName", "stateOrProvinceName_default", "localityName",
          "localityName_default", "organizationName", "organizationName_default", "commonName",
          "commonName_default", "emailAddress", "emailAddress_default"}},
        {"prompt = no\r\n",
         {"stateOrProvinceName", "localityName", "organizationName", "commonName", "emailAddress"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.req);
        fs::path data = ScratchFolder();
        fs::create_directories(data / "openssl");
        TSslCertMaker maker(data);
        WriteFile(maker.ConfigFile(),
                  "[ req ]\r\ndistinguished_name = req_distinguished_name\r\n" + c.req);
        // An empty req_distinguished_name section reads as a subject with all fields empty.
        TSslCertSubject empty = maker.ReadSubject();
        EXPECT_EQ(empty.stateName + empty.localityName + empty.organizationName + empty.commonName +
                      empty.emailAddress,
                  "");
        maker.WriteSubject(SampleSubject());
        TIniFile ini(maker.ConfigFile());
        // The keys must come in exactly this order.
        EXPECT_EQ(ini.ReadSection("req_distinguished_name"), c.keys);
        EXPECT_EQ(maker.ReadSubject().organizationName, "ООО \"Ромашка\"");
        // The real openssl must accept either layout and still put the common name into the
        // certificate.
        maker.MakeKeyAndCertificate("", 1);
        const std::string subject = X509(data / "openssl" / "certificate.crt", {"-subject"});
        EXPECT_NE(subject.find("CN = Shop 12"), std::string::npos) << subject;
    }
}

TEST(SslCertMaker, ReadOnlyConfigIsRefusedAndNothingIsMade) {
    fs::path data = DataFolderWithConfig();
    TSslCertMaker maker(data);
    const std::string before = ReadFile(maker.ConfigFile());
    fs::permissions(maker.ConfigFile(), fs::perms::owner_read | fs::perms::group_read);
    // Make throws before any openssl run, so the config keeps its bytes and no key file appears.
    EXPECT_THROW(maker.Make(SampleSubject(), Today() + 10, "x"), EIniFileError);
    EXPECT_EQ(ReadFile(maker.ConfigFile()), before);
    EXPECT_FALSE(fs::exists(data / "openssl" / "certificate.key"));
}

TEST(SslCertMaker, CertificateSignedByTheServersClientAuthorityIsAccepted) {
    fs::path data = DataFolderWithConfig();
    TSslCertMaker maker(data);
    maker.Make(SampleSubject(), Today() + 100, "pass phrase");
    // The supplier signs the customer's certificate with the authority its
    // server trusts.
    const fs::path ssl = ServerRoot(TServerKind::Secure) / "ssl";
    const fs::path crt = data / "openssl" / "certificate.crt";
    // The signed certificate replaces the self-signed one in the same file.
    auto sign = RunChildProcess(
        "openssl", {"x509", "-in", crt.string(), "-CA", (ssl / "client-ca.crt").string(), "-CAkey",
                    (ssl / "client-ca.key").string(), "-set_serial", "4242", "-days", "100", "-out",
                    crt.string()});
    ASSERT_EQ(sign.exitCode, 0) << sign.errors;

    TConnectionSettings settings = ServerSettings(TServerKind::Secure, false);
    TExchangeParams params;
    params.sslPassword = "pass phrase";
    params.clientCertificate = true;
    // With clientCertificate true, the certificate and key paths and the key password come from
    // the data folder; they are copied into the settings for the secure server.
    TConnectionSettings made = MakeConnectionSettings(params, data);
    ASSERT_FALSE(made.certificateFile.empty());
    settings.certificateFile = made.certificateFile;
    settings.keyFile = made.keyFile;
    settings.keyPassword = made.keyPassword;
    TScriptedPort port;
    TExchangeProtocol p(settings, port, [] { return false; });
    // Finding the file through the secure server is what shows that the connection made with the
    // signed client certificate went through.
    EXPECT_TRUE(p.GetFileInfo("in", "data5000.bin").Found());
}

}  // namespace
