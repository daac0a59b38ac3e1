#pragma once
// The client key and certificate for HTTPS exchanges, made by the OpenSSL
// command-line program in the data folder's "openssl" subfolder: the subject
// fields kept in its "openssl.cnf" (section "req_distinguished_name"), a
// private key "certificate.key" and a self-signed certificate
// "certificate.crt" valid for a chosen number of days. The protocol client
// presents both when they exist.
//
// The program is the data folder's "openssl/openssl" when present, otherwise
// the system's "openssl"; it runs without a shell, with the "openssl" folder as
// working folder, bounded in time. The pass phrase never appears on its command
// line (any user can read that): it travels in the program's environment.

#include <chrono>
#include <filesystem>
#include <string>

#include "common/DateTime.h"

// The subject fields of the certificate as the dialog edits them.
struct TSslCertSubject {
    std::string stateName;         // "stateOrProvinceName"
    std::string localityName;      // "localityName" (and "localityName_default")
    std::string organizationName;  // "organizationName" (and "organizationName_default")
    std::string commonName;        // "commonName"
    std::string emailAddress;      // "emailAddress"
};

class TSslCertMaker {
public:
    explicit TSslCertMaker(const std::filesystem::path& dataFolder);

    // The data folder's "openssl" subfolder and its configuration file.
    const std::filesystem::path& Folder() const { return folder_; }
    std::filesystem::path ConfigFile() const;
    // The program run: see above; a test or a packager may name another.
    std::string OpensslProgram;
    // Each run is killed after this long ("generous" for a slow machine).
    std::chrono::milliseconds Timeout{std::chrono::minutes(2)};

    // The fields from the configuration file (empty for missing keys or a
    // missing file or section).
    TSslCertSubject ReadSubject();
    // Writes the seven keys. Raises EIniFileError when the file cannot be
    // written or is read-only.
    void WriteSubject(const TSslCertSubject& subject);

    // Makes the key, then the certificate valid for days. Raises EOSError with
    // the system's text when the program cannot be started, Exception
    // "Ошибка создания ключа" or "Ошибка создания сертификата" when a run
    // fails (or does not end in time).
    void MakeKeyAndCertificate(const std::string& passPhrase, int days);

    // What the dialog does on OK: writes the subject, then makes both files
    // valid up to expiry, under the hourglass.
    void Make(const TSslCertSubject& subject, TDateTime expiry, const std::string& passPhrase);

    // The expiry date the dialog starts with: today plus ten years, same day
    // and month (28 February for 29 February in a common year).
    static TDateTime DefaultExpiry(TDateTime today);
    // The whole days from today to the expiry date, the fraction cut off.
    static int DaysUntil(TDateTime today, TDateTime expiry);

private:
    std::filesystem::path folder_;
};
