/*
 * Turns the PARAMS connection values into session settings. It splits the host at its first '/'
 * and picks the port. It builds the request prefix with the credentials passed through
 * EncodeQueryValue. It looks for the client certificate and the trusted server certificate under
 * the data folder's openssl subfolder.
 */
#include "exchange/ConnectionSettings.h"

#include <system_error>

#include "engine/text/CodePages.h"
#include "engine/text/FileNameCase.h"
#include "exchange/ReplyParsing.h"

TConnectionSettings MakeConnectionSettings(const TExchangeParams& params,
                                           const std::filesystem::path& dataFolder) {
    TConnectionSettings s;
    const std::string_view host = params.httpHost;
    const size_t slash = host.find('/');
    if (slash == std::string_view::npos) {
        s.host = TrimText(host);
    } else {
        s.host = TrimText(host.substr(0, slash));
        // The path keeps its leading '/' and gets a trailing one: "server/cgi" gives host "server"
        // and path "/cgi/". Without a '/', the path stays empty and the prefix starts at
        // "exch.php".
        s.path = TrimText(host.substr(slash));
        if (s.path.empty() || s.path.back() != '/') s.path += '/';
    }
    s.user = params.httpName;
    s.password = params.httpPass;
    s.resume = params.httpRest;
    s.secure = params.httpSsl;
    // 0 (or a value no port has) means the scheme's own port.
    s.port = params.httpPort > 0 && params.httpPort <= 65535
                 ? static_cast<uint16_t>(params.httpPort)
                 : static_cast<uint16_t>(s.secure ? 443 : 80);
    s.keyPassword = params.sslPassword;
    s.requestPrefix = s.path + "exch.php?user=" + EncodeQueryValue(s.user) +
                      "&pass=" + EncodeQueryValue(s.password) + "&sect=";
    if (!dataFolder.empty()) {
        const auto certificate = ResolveFileName(dataFolder / "openssl" / "certificate.crt");
        const auto key = ResolveFileName(dataFolder / "openssl" / "certificate.key");
        std::error_code ec;
        // Both files and the customer's choice are needed; is_regular_file with an error code
        // gives false for a missing or unreadable file instead of throwing.
        if (params.clientCertificate && std::filesystem::is_regular_file(certificate, ec) &&
            std::filesystem::is_regular_file(key, ec)) {
            s.certificateFile = certificate;
            s.keyFile = key;
        }
        // A supplier whose server shows a certificate of its own making ships
        // that certificate to be trusted besides the system's store.
        const auto trusted = ResolveFileName(dataFolder / "openssl" / "server.crt");
        // The trusted file is looked for whether or not the client certificate is used.
        if (std::filesystem::is_regular_file(trusted, ec)) s.trustFile = trusted;
    }
    return s;
}

std::string EncodeQueryValue(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    static constexpr std::string_view unsafe = " \"#%&+<>\\^`{|}";
    const std::string bytes = Utf8ToCp1251(text);
    std::string out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto byte = static_cast<unsigned char>(ch);
        // Example: a blank becomes "%20" and "&" becomes "%26", so neither can end the value
        // early; every byte from 0x7F up, Windows-1251 letters included, is escaped.
        if (byte < 0x20 || byte >= 0x7F || unsafe.find(ch) != std::string_view::npos) {
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 0x0F];
        } else {
            out += ch;
        }
    }
    return out;
}
