#pragma once
// A failed transfer told as the user can act on it: one sentence in Russian
// that names the server (or the file) and what went wrong, made from the
// libcurl code and, for a refused server certificate, OpenSSL's verify result.
// The numbers themselves go to the exchange log only (LogDetail).

#include <string>

#include "common/Exceptions.h"

struct TTransferFailure {
    int code = 0;                  // the libcurl code (CURLcode)
    long certificateCheck = 0;     // OpenSSL's X509_V_* result; 0 when none
    std::string libraryText;       // libcurl's own text, for the log
};

// The sentence for a failure talking to `host`, e.g.
// "Сервер 127.0.0.1 не отвечает: соединение не установлено."
std::string TransferFailureText(const TTransferFailure& failure, const std::string& host);

// "libcurl 28: Operation timed out after ..." (and the verify result).
std::string TransferFailureLogText(const TTransferFailure& failure);

// An exchange failure caused by the line or the server's certificate. The
// message is the user's text; LogDetail holds the numbers for the log.
class ETransferError : public Exception {
public:
    ETransferError(const std::string& message, std::string logDetail)
        : Exception(message), logDetail_(std::move(logDetail)) {}
    const std::string& LogDetail() const { return logDetail_; }

private:
    std::string logDetail_;
};
