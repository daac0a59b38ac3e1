#include "exchange/SslCertMaker.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <system_error>

#include "common/ChildProcess.h"
#include "common/SystemErrorText.h"
#include "common/Exceptions.h"
#include "common/Hourglass.h"
#include "common/IniFile.h"
#include "engine/text/FileNameCase.h"
#include "engine/text/TextCase.h"

namespace fs = std::filesystem;

namespace {

const char* const kSection = "req_distinguished_name";
// The variable that carries the pass phrase to the program.
const char* const kPassVariable = "MIRVAK_SSL_PASS";

}  // namespace

TSslCertMaker::TSslCertMaker(const fs::path& dataFolder)
    : folder_(ResolveFileName(dataFolder / "openssl")) {
    fs::path own = ResolveFileName(folder_ / "openssl");
    std::error_code ec;
    OpensslProgram = fs::is_regular_file(own, ec) ? own.string() : "openssl";
}

fs::path TSslCertMaker::ConfigFile() const {
    return folder_ / "openssl.cnf";
}

TSslCertSubject TSslCertMaker::ReadSubject() {
    TIniFile ini(ConfigFile());
    TSslCertSubject s;
    s.stateName = ini.ReadString(kSection, "stateOrProvinceName");
    s.localityName = ini.ReadString(kSection, "localityName");
    s.organizationName = ini.ReadString(kSection, "organizationName");
    s.commonName = ini.ReadString(kSection, "commonName");
    s.emailAddress = ini.ReadString(kSection, "emailAddress");
    return s;
}

void TSslCertMaker::WriteSubject(const TSslCertSubject& subject) {
    TIniFile ini(ConfigFile());
    // The INI file replaces the file as a whole, which would pass over a
    // read-only file; such a file is refused as the system refuses to write it.
    struct stat info {};
    if (::stat(ini.FileName().c_str(), &info) == 0 && !(info.st_mode & S_IWUSR))
        throw EIniFileError(SystemErrorText(std::error_code(EACCES, std::generic_category()),
                                            ini.FileName().string()));
    // With "prompt = no" in section "req" the program takes every key of the
    // section for a field and refuses the "_default" ones; otherwise the keys
    // are the questions and only the "_default" values reach the certificate,
    // so every field gets one.
    const bool prompting = !SameText(ini.ReadString("req", "prompt"), "no");
    auto write = [&](const char* key, const std::string& value) {
        ini.WriteString(kSection, key, value);
        if (prompting) ini.WriteString(kSection, std::string(key) + "_default", value);
    };
    write("stateOrProvinceName", subject.stateName);
    write("localityName", subject.localityName);
    write("organizationName", subject.organizationName);
    write("commonName", subject.commonName);
    write("emailAddress", subject.emailAddress);
    ini.UpdateFile();
}

void TSslCertMaker::MakeKeyAndCertificate(const std::string& passPhrase, int days) {
    TChildProcessOptions options;
    options.workingFolder = folder_;
    options.timeout = Timeout;
    options.environment = {{kPassVariable, passPhrase}};
    const std::string pass = std::string("env:") + kPassVariable;

    auto run = [&](const std::vector<std::string>& arguments, const char* failure) {
        TChildProcessResult r = RunChildProcess(OpensslProgram, arguments, options);
        if (!r.started) RaiseOSError(r.startError, OpensslProgram);
        if (r.exitCode != 0) throw Exception(failure);
    };
    run({"genrsa", "-out", "certificate.key", "-passout", pass}, "Ошибка создания ключа");
    // "-key": the certificate is made for the key just written (without it
    // the program would make another key of its own and certify that one).
    run({"req", "-new", "-config", "openssl.cnf", "-x509", "-days", std::to_string(days), "-batch",
         "-key", "certificate.key", "-passin", pass, "-passout", pass, "-out", "certificate.crt"},
        "Ошибка создания сертификата");
}

void TSslCertMaker::Make(const TSslCertSubject& subject, TDateTime expiry,
                         const std::string& passPhrase) {
    WriteSubject(subject);
    THourglass hourglass;
    MakeKeyAndCertificate(passPhrase, DaysUntil(Today(), expiry));
}

TDateTime TSslCertMaker::DefaultExpiry(TDateTime today) {
    TDateTimeParts d = DecodeDateTime(today);
    TDateTime result;
    if (!TryEncodeDate(d.year + 10, d.month, d.day, result))
        result = EncodeDate(d.year + 10, d.month, d.day - 1);  // 29 February
    return result;
}

int TSslCertMaker::DaysUntil(TDateTime today, TDateTime expiry) {
    return static_cast<int>(std::trunc(expiry - today));
}
