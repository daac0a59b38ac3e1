#pragma once
// How the program reaches the supplier's exchange script: the PARAMS values
// the caller read (TExchangeParams) and the settings made from them once per
// session (TConnectionSettings): host and path, the request prefix with the
// credentials, the port, the resume and secure switches and the client
// certificate.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// The connection values as the PARAMS record holds them (UTF-8 in memory).
struct TExchangeParams {
    std::string httpHost;     // HTTP_HOST: "server" or "server/path/to/script"
    std::string httpName;     // HTTP_NAME
    std::string httpPass;     // HTTP_PASS
    int httpPort = 80;        // HTTP_PORT
    bool httpRest = false;    // HTTP_REST: skip unchanged files, resume broken ones
    bool httpSsl = false;     // HTTP_SSL: HTTPS
    std::string sslPassword;  // SSL_PAS: pass phrase of the client key
    // The customer's choice to present the client certificate (the check box
    // "Использовать сертификат клиента", ClientCertificateChoice.h).
    bool clientCertificate = false;
};

struct TConnectionSettings {
    std::string host;  // before the first "/", trimmed
    std::string path;  // from the first "/", trimmed, ending in "/"; may be empty
    std::string user;
    std::string password;
    uint16_t port = 80;
    bool resume = false;
    bool secure = false;
    // path + "exch.php?user=...&pass=...&sect="; every request target is this
    // followed by the kind's digit and its keys.
    std::string requestPrefix;

    // The client certificate presented on HTTPS: the data folder's
    // "openssl/certificate.crt" and "certificate.key" when the customer turned
    // it on and both exist; empty otherwise (nothing is presented).
    std::filesystem::path certificateFile;
    std::filesystem::path keyFile;
    std::string keyPassword;
    // Certificates trusted besides the system's store: the data folder's
    // "openssl/server.crt" when it exists (a supplier whose server shows a
    // certificate of its own making). Host name and dates are checked anyway.
    std::filesystem::path trustFile;

    // A connection that cannot be made within connectSeconds fails; a
    // transfer that moves no byte for stallSeconds fails. The platform the
    // program came from set no time-outs and could hang for ever on a dead
    // line; these are generous enough for a slow modem.
    int connectSeconds = 30;
    int stallSeconds = 60;
};

// Builds the settings; the client certificate and the server's trusted
// certificate are looked for in dataFolder (none when dataFolder is empty).
TConnectionSettings MakeConnectionSettings(const TExchangeParams& params,
                                           const std::filesystem::path& dataFolder);

// A query value as it travels: the UTF-8 text converted to Windows-1251 bytes,
// and every byte that cannot stand in a URL query value (controls, blank,
// '"', "#", "%", "&", "+", "<", ">", "\\", "^", "`", "{", "|", "}", and
// bytes 0x7F and above) written as "%XX". The server decodes it back to the
// same bytes.
std::string EncodeQueryValue(std::string_view text);
