#pragma once
// The one base class of every failure the program raises. The message is UTF-8
// text meant for the user, shown as it stands in the standard error box.

#include <stdexcept>
#include <string>

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};

// Errors of the table engine's record, memo and index layers.
class EDbfError : public Exception {
public:
    using Exception::Exception;
};

// A table file whose header or field descriptors the engine cannot read. The
// message is the engine's fixed refusal; Reason() says what is wrong with the
// file, for tools that show it to whoever can fix the file.
class EDbfInvalidHeader : public EDbfError {
public:
    EDbfInvalidHeader(const std::string& message, std::string reason)
        : EDbfError(message), reason_(std::move(reason)) {}
    const std::string& Reason() const { return reason_; }

private:
    std::string reason_;
};

// Wrong, missing or superfluous table password.
class EDbfEncryption : public EDbfError {
public:
    using EDbfError::EDbfError;
};

// Compile and evaluation errors of the expression language.
class EDbfExpression : public EDbfError {
public:
    using EDbfError::EDbfError;
};

// A name in an expression that is neither a function, a field nor a
// variable. The message is the expression language's; Name() and Call() tell
// callers that explain the failure what was looked for.
class EDbfUnknownName : public EDbfExpression {
public:
    EDbfUnknownName(const std::string& message, std::string name, bool call)
        : EDbfExpression(message), name_(std::move(name)), call_(call) {}
    const std::string& Name() const { return name_; }
    bool Call() const { return call_; }  // a function call, not a field or variable

private:
    std::string name_;
    bool call_;
};

// Errors the dataset cursor reports in the data-access framework's name
// ("Dataset not in edit or insert mode", "Record is locked by another user"...).
class EDatabaseError : public Exception {
public:
    using Exception::Exception;
};
