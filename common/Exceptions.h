#pragma once
// The failure classes of the layers above the table engine. Every one derives
// from Exception (engine/base/Exception.h), whose message is shown to the user as it
// stands; EAbort alone is swallowed silently by the user interface's guard.

#include <string>
#include <system_error>

#include "engine/base/Exception.h"

// The silent abort: raised when the user answers a question with Cancel or
// presses Cancel during long work. Nothing is shown for it.
class EAbort : public Exception {
public:
    EAbort() : Exception("Operation aborted") {}
};

// Raises EAbort.
[[noreturn]] void Abort();

// An operating-system failure. The message is the Russian text for the error
// followed by the path the call worked on (SystemErrorText), e.g.
// "Нет такого файла или каталога: /data/PARAMS.DBF"; the code and the path are
// kept for callers that want them.
class EOSError : public Exception {
public:
    explicit EOSError(std::error_code code, std::string path = {});
    std::error_code Code() const { return code_; }
    const std::string& Path() const { return path_; }

private:
    std::error_code code_;
    std::string path_;
};

// Raises EOSError for the code (an errno value when given as int).
[[noreturn]] void RaiseOSError(std::error_code code, const std::string& path = {});
[[noreturn]] void RaiseOSError(int errnoValue, const std::string& path = {});

// A text that does not convert to the number or date asked for
// ("'abc' is not a valid integer value").
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// An INI file that cannot be written.
class EIniFileError : public Exception {
public:
    using Exception::Exception;
};

// The exchange: the supplier's control information refused this client. Not
// retried by the exchange session.
class EAutorizeError : public Exception {
public:
    using Exception::Exception;
};

// Failures of the dial-up component.
class ERasException : public Exception {
public:
    using Exception::Exception;
};
