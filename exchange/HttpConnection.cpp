/*
 * Runs GET and POST requests on one reused libcurl easy handle driven through a multi handle, so
 * the wait in Perform wakes at least every kTickMs and the caller's tick runs even when no data
 * moves. Get and Post reset the handle, set URL, method and headers, and fill a TTransfer with the
 * caller's sink, source and tick. Perform then sets the shared options and loops until libcurl
 * reports the transfer done, a callback fails or the tick throws. The static callbacks reach the
 * TTransfer through libcurl's user pointer: header lines fill its outcome, body pieces go to the
 * sink and request bytes come from the source. An exception from any callback is stored, stops the
 * transfer and is rethrown from Perform after the handle has left the multi handle.
 */
#include "exchange/HttpConnection.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <chrono>
#include <charconv>
#include <exception>
#include <mutex>
#include <stdexcept>

namespace {

// The longest time between two ticks of a transfer, stalled or not.
constexpr int kTickMs = 100;

using TClock = std::chrono::steady_clock;

// The extra request headers of one transfer, freed with it.
struct THeaderList {
    curl_slist* list = nullptr;
    THeaderList() = default;
    // Not copyable, so the destructor frees the list exactly once.
    THeaderList(const THeaderList&) = delete;
    THeaderList& operator=(const THeaderList&) = delete;
    // Runs only when Get or Post returns, after Perform, because the handle keeps pointing at the
    // list for the whole transfer.
    ~THeaderList() { curl_slist_free_all(list); }
    void Add(const char* header) { list = curl_slist_append(list, header); }
};

void GlobalInit() {
    static std::once_flag once;
    // curl_global_init must run before any easy handle is made and is not thread-safe; call_once
    // gives every connection one shared initialisation.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Adds the settings' own trusted certificates (a PEM file, one or more) to
// the store libcurl filled from the system's. A certificate there counts as a
// trust anchor by itself, also when it is not self-signed (the supplier's
// server certificate alone).
CURLcode AddTrustedCertificates(CURL*, void* sslContext, void* user) {
    // user is settings_.trustFile, passed through CURLOPT_SSL_CTX_DATA; it is a member, so it
    // outlives the handshake.
    const auto& file = *static_cast<const std::filesystem::path*>(user);
    auto* context = static_cast<SSL_CTX*>(sslContext);
    X509_STORE* store = SSL_CTX_get_cert_store(context);
    BIO* in = BIO_new_file(file.c_str(), "r");
    // An unreadable file fails the handshake instead of falling back to the system store alone.
    if (!in) return CURLE_SSL_CACERT_BADFILE;
    int added = 0;
    // PEM_read_bio_X509 returns null at the end of the file or at the first block it cannot parse,
    // so reading stops there.
    while (X509* certificate = PEM_read_bio_X509(in, nullptr, nullptr, nullptr)) {
        // Already there (the same file read for an earlier connection) is fine.
        X509_STORE_add_cert(store, certificate);
        X509_free(certificate);
        ++added;
    }
    BIO_free(in);
    // The read that ended the loop leaves an error on OpenSSL's queue; clearing it keeps it from
    // being reported by a later TLS call.
    ERR_clear_error();
    // A file with no readable certificate counts as bad as well.
    if (added == 0) return CURLE_SSL_CACERT_BADFILE;
    X509_VERIFY_PARAM_set_flags(SSL_CTX_get0_param(context), X509_V_FLAG_PARTIAL_CHAIN);
    return CURLE_OK;
}

// Folds only ASCII A-Z; all other bytes must match exactly. For example, "Content-Length: 12"
// matches the prefix "content-length:".
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char a = text[i], b = prefix[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

// Strips spaces, tabs, CR, LF and every other byte at or below 0x20 from both ends, which removes
// the CRLF that libcurl leaves on header lines.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
    return text;
}

}  // namespace

// State of one request on the stack of Get or Post. The sink, source and tick are the caller's and
// must outlive Perform; the callbacks write outcome and failure, and Perform reads them after its
// loop.
struct THttpConnection::TTransfer {
    const TBodySink* sink = nullptr;
    // Null for GET, which sets no read callback.
    const TBodySource* source = nullptr;
    const TTick* tick = nullptr;
    THttpOutcome outcome;
    std::exception_ptr failure;
    // Starts the clock, so Perform's first forced tick comes kTickMs after the transfer is made.
    TClock::time_point lastTick = TClock::now();

    // Runs the tick; a failure it raises is kept and stops the transfer.
    bool Tick() {
        lastTick = TClock::now();
        try {
            if (tick && *tick) (*tick)();
        } catch (...) {
            // Returning false makes ProgressCallback abort the transfer and makes Perform's loop
            // break; Perform then rethrows this exception.
            failure = std::current_exception();
            return false;
        }
        return true;
    }
};

THttpConnection::THttpConnection(const TConnectionSettings& settings) : settings_(settings) {
    GlobalInit();
    curl_ = curl_easy_init();
    multi_ = curl_multi_init();
    // If either handle fails, the other is freed here, because the destructor does not run when a
    // constructor throws.
    if (!curl_ || !multi_) {
        if (multi_) curl_multi_cleanup(multi_);
        if (curl_) curl_easy_cleanup(curl_);
        throw std::runtime_error("libcurl could not be initialised");
    }
}

THttpConnection::~THttpConnection() {
    // Perform removes the easy handle from the multi handle before it returns, so the two can be
    // cleaned up in this order.
    curl_multi_cleanup(multi_);
    curl_easy_cleanup(curl_);
}

std::string THttpConnection::UrlOf(const std::string& target) const {
    std::string url = settings_.secure ? "https://" : "http://";
    url += settings_.host;
    url += ':';
    url += std::to_string(settings_.port);
    if (target.empty() || target.front() != '/') url += '/';
    url += target;
    return url;
}

// libcurl calls this once per header line, status line included, with the CRLF still on it.
// Returning the full size*count every time keeps libcurl from aborting the transfer.
size_t THttpConnection::HeaderCallback(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<TTransfer*>(user);
    const std::string_view line(data, size * count);
    auto& o = t.outcome;
    if (StartsWithNoCase(line, "HTTP/")) {
        // A status line: "HTTP/1.1 404 Not Found". Interim replies (100) are
        // followed by the final one, which overwrites them.
        o.answered = false;
        // Clears the values of an interim reply so they do not carry over to the final one.
        o.contentLength = -1;
        const size_t first = line.find(' ');
        if (first != std::string_view::npos) {
            const std::string_view rest = line.substr(first + 1);
            long status = 0;
            // Reads the leading digits, so "404 Not Found" gives 404; when no digits parse, status
            // stays 0.
            std::from_chars(rest.data(), rest.data() + rest.size(), status);
            o.status = status;
            const size_t second = rest.find(' ');
            // A status line without a reason phrase leaves statusText empty.
            o.statusText = second == std::string_view::npos
                               ? std::string()
                               : std::string(Trim(rest.substr(second + 1)));
        }
    } else if (StartsWithNoCase(line, "content-length:")) {
        // 15 is the length of "content-length:". For example, " 1234\r\n" trims to "1234" and
        // gives 1234; "12abc" parses only in part, so end falls short and the length becomes -1.
        const std::string_view value = Trim(line.substr(15));
        int64_t length = -1;
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), length);
        o.contentLength = (ec == std::errc() && end == value.data() + value.size()) ? length : -1;
    } else if (Trim(line).empty() && o.status >= 200) {
        o.answered = true;
    }
    return size * count;
}

size_t THttpConnection::WriteCallback(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<TTransfer*>(user);
    const size_t bytes = size * count;
    try {
        // The sink gets the outcome so far, so it can check status and contentLength before it
        // keeps a piece.
        if (!(*t.sink)(data, bytes, t.outcome)) {
            // A stop asked for by the sink is no failure: Perform reports it with code 0.
            t.outcome.stopped = true;
            return CURL_WRITEFUNC_ERROR;
        }
    } catch (...) {
        t.failure = std::current_exception();
        return CURL_WRITEFUNC_ERROR;
    }
    return bytes;
}

size_t THttpConnection::ReadCallback(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<TTransfer*>(user);
    try {
        // The count goes to libcurl unchanged, with 0 meaning the body is complete. A throw
        // becomes CURL_READFUNC_ABORT, which ends the transfer.
        return (*t.source)(data, size * count);
    } catch (...) {
        t.failure = std::current_exception();
        return CURL_READFUNC_ABORT;
    }
}

int THttpConnection::ProgressCallback(void* user, int64_t, int64_t, int64_t, int64_t) {
    auto& t = *static_cast<TTransfer*>(user);
    // A non-zero return aborts the transfer. The byte counts are ignored; the callback is used
    // only to tick.
    return t.Tick() ? 0 : 1;
}

THttpOutcome THttpConnection::Perform(TTransfer& transfer) {
    CURL* c = curl_;
    // Keeps libcurl from using signals for its timeouts, which matters when the program runs other
    // threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, "Mirvak");
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    // Redirects are not followed: a 3xx reply reaches the outcome and the sink as it is.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(settings_.connectSeconds));
    // A line that moves less than one byte a second for stallSeconds is dead;
    // this also ends a server that takes the request and never answers.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(settings_.stallSeconds));
    curl_easy_setopt(c, CURLOPT_TCP_KEEPALIVE, 1L);
    // Up to 256 KiB can reach the sink in one write callback.
    curl_easy_setopt(c, CURLOPT_BUFFERSIZE, 256L * 1024);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &HeaderCallback);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &WriteCallback);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    // Progress reporting must be on, or the xferinfo callback is never called.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &ProgressCallback);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
    if (settings_.secure) {
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
        // 2 requires the certificate's name to match the host.
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!settings_.trustFile.empty()) {
            curl_easy_setopt(c, CURLOPT_SSL_CTX_FUNCTION, &AddTrustedCertificates);
            curl_easy_setopt(c, CURLOPT_SSL_CTX_DATA, &settings_.trustFile);
#if LIBCURL_VERSION_NUM >= 0x075700
            // The store is changed above: no cached copy of it is shared.
            curl_easy_setopt(c, CURLOPT_CA_CACHE_TIMEOUT, 0L);
#endif
        }
        // The client certificate is set only when both files are given; a certificate without a
        // key, or a key without one, is ignored.
        if (!settings_.certificateFile.empty() && !settings_.keyFile.empty()) {
            curl_easy_setopt(c, CURLOPT_SSLCERT, settings_.certificateFile.c_str());
            curl_easy_setopt(c, CURLOPT_SSLKEY, settings_.keyFile.c_str());
            if (!settings_.keyPassword.empty()) {
                curl_easy_setopt(c, CURLOPT_KEYPASSWD, settings_.keyPassword.c_str());
            }
        }
    }
    char errorBuffer[CURL_ERROR_SIZE] = {};
    // libcurl writes its failure text here. The buffer lives on this frame, so the option is
    // cleared after the transfer.
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);

    // libcurl calls the progress function only about once a second while
    // the line is silent; the wait below returns every tick interval, so a
    // stalled transfer still ticks (the window repaints, Cancel is seen).
    CURLcode code = CURLE_OK;
    curl_multi_add_handle(multi_, c);
    for (bool done = false; !done;) {
        int running = 0;
        if (curl_multi_perform(multi_, &running) != CURLM_OK) {
            // A multi-handle failure has no easy-handle result, so it is reported as
            // CURLE_FAILED_INIT.
            code = CURLE_FAILED_INIT;
            break;
        }
        int queued = 0;
        // Drains every queued message; only the DONE message for this handle ends the loop and
        // carries its result code.
        while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == c) {
                code = message->data.result;
                done = true;
            }
        }
        if (done || transfer.failure) break;
        // Waits up to kTickMs for socket activity, with no extra descriptors watched.
        if (curl_multi_poll(multi_, nullptr, 0, kTickMs, nullptr) != CURLM_OK) {
            code = CURLE_FAILED_INIT;
            break;
        }
        // Forces a tick only when libcurl's own progress calls have left a gap of kTickMs. A
        // throwing tick breaks off, and the removal below stops the unfinished transfer.
        if (TClock::now() - transfer.lastTick >= std::chrono::milliseconds(kTickMs) &&
            !transfer.Tick())
            break;
    }
    // Removing an unfinished transfer stops it and drops its connection.
    curl_multi_remove_handle(multi_, c);
    // Keeps the reused handle from writing into this frame's buffer later.
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
    // A stored exception wins over any result: the caller gets the exception, not an outcome.
    if (transfer.failure) std::rethrow_exception(transfer.failure);
    THttpOutcome outcome = transfer.outcome;
    // A stop asked for by the sink reports 0, like a completed transfer, although libcurl returned
    // a write error. For example, a sink that stops on the first piece gives code 0 with stopped
    // true.
    outcome.code = outcome.stopped ? 0 : static_cast<int>(code);
    if (code != CURLE_OK) {
        outcome.errorText = errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
        long check = 0;
        // The certificate verify result is read only when an HTTPS request fails; otherwise it
        // stays 0.
        if (settings_.secure && curl_easy_getinfo(c, CURLINFO_SSL_VERIFYRESULT, &check) == CURLE_OK)
            outcome.certificateCheck = check;
    }
    return outcome;
}

THttpOutcome THttpConnection::Get(const std::string& target, const TBodySink& sink,
                                  const TTick& tick) {
    // Clears every option of the previous request (method, read callback, headers) but keeps the
    // open connection, so each request starts from a clean set.
    curl_easy_reset(curl_);
    const std::string url = UrlOf(target);
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl_, CURLOPT_HTTPGET, 1L);
    THeaderList headers;
    headers.Add("Cache-Control: no-cache");
    headers.Add("Pragma: no-cache");
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers.list);
    TTransfer transfer;
    // No source: a GET has no body.
    transfer.sink = &sink;
    transfer.tick = &tick;
    return Perform(transfer);
}

THttpOutcome THttpConnection::Post(const std::string& target, int64_t size,
                                   const TBodySource& source, const TBodySink& sink,
                                   const TTick& tick) {
    curl_easy_reset(curl_);
    const std::string url = UrlOf(target);
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl_, CURLOPT_POST, 1L);
    // The body length is fixed in advance and sent as Content-Length.
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(size));
    curl_easy_setopt(curl_, CURLOPT_READFUNCTION, &ReadCallback);
    // No Content-Type, and no "Expect: 100-continue" round trip.
    THeaderList headers;
    // A header name with nothing after its colon makes libcurl drop that header instead of sending
    // it.
    headers.Add("Content-Type:");
    headers.Add("Expect:");
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers.list);
    TTransfer transfer;
    transfer.sink = &sink;
    transfer.source = &source;
    transfer.tick = &tick;
    // Points at the same TTransfer, so ReadCallback reaches the source and can store its failure.
    curl_easy_setopt(curl_, CURLOPT_READDATA, &transfer);
    return Perform(transfer);
}
