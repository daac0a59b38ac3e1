#pragma once
// One connection to the supplier's web server (libcurl underneath): GET and
// POST requests on a request target, streaming the reply body to the caller.
// The connection stays open between requests where the server allows it.
//
// GET requests ask every cache to refetch ("Cache-Control: no-cache",
// "Pragma: no-cache"); POST sends Content-Length and no Content-Type. The
// usual proxy environment variables apply. On HTTPS the server is checked as a
// browser does: its chain against the system's store plus the settings' own
// trusted certificates, its host name and its validity dates; nothing turns
// the check off. The client certificate of the settings, when it has one, is
// presented.
//
// Callbacks may throw (EAbort after Cancel, a stream failure): the transfer is
// stopped and the exception leaves Get/Post after the connection is cleaned up.

#include <cstdint>
#include <functional>
#include <string>

#include "exchange/ConnectionSettings.h"

typedef void CURL;
typedef void CURLM;

struct THttpOutcome {
    // 0 when the transfer completed; otherwise the libcurl error code.
    int code = 0;
    // True once a final status line and its headers arrived.
    bool answered = false;
    // True when the body sink asked to stop (not a failure of the transfer).
    bool stopped = false;
    long status = 0;             // 0 when no status arrived
    std::string statusText;      // the reason phrase: "Not Found"
    int64_t contentLength = -1;  // -1 when the reply had none
    // The libcurl text of the failure, for logs.
    std::string errorText;
    // OpenSSL's verify result of the server's certificate (X509_V_*); 0 when
    // it passed or no certificate was looked at.
    long certificateCheck = 0;
};

class THttpConnection {
public:
    // Receives each piece of the body; returning false stops the transfer.
    using TBodySink = std::function<bool(const char* data, size_t size, const THttpOutcome& reply)>;
    // Fills up to `size` bytes of the request body, returns how many (0: end).
    using TBodySource = std::function<size_t(char* buffer, size_t size)>;
    // Called several times a second while a request runs, also on a stalled line.
    using TTick = std::function<void()>;

    explicit THttpConnection(const TConnectionSettings& settings);
    ~THttpConnection();
    THttpConnection(const THttpConnection&) = delete;
    THttpConnection& operator=(const THttpConnection&) = delete;

    THttpOutcome Get(const std::string& target, const TBodySink& sink, const TTick& tick);
    THttpOutcome Post(const std::string& target, int64_t size, const TBodySource& source,
                      const TBodySink& sink, const TTick& tick);

    // "http://host:port/" + target (the target's own leading "/" is kept).
    std::string UrlOf(const std::string& target) const;

private:
    struct TTransfer;
    THttpOutcome Perform(TTransfer& transfer);
    static size_t HeaderCallback(char* data, size_t size, size_t count, void* user);
    static size_t WriteCallback(char* data, size_t size, size_t count, void* user);
    static size_t ReadCallback(char* data, size_t size, size_t count, void* user);
    static int ProgressCallback(void* user, int64_t, int64_t, int64_t, int64_t);

    TConnectionSettings settings_;
    CURL* curl_ = nullptr;
    // The transfers run through a multi handle, whose wait returns at least
    // every tick interval even when the line is silent; its connection cache
    // keeps the connection open between requests.
    CURLM* multi_ = nullptr;
};
