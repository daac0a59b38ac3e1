/*
 * Out-of-line raise helpers and the EOSError constructor, whose message SystemErrorText builds
 * from the code and path.
 */
#include "common/Exceptions.h"

#include "common/SystemErrorText.h"

void Abort() {
    throw EAbort();
}

EOSError::EOSError(std::error_code code, std::string path)
    : Exception(SystemErrorText(code, path)), code_(code), path_(std::move(path)) {}

void RaiseOSError(std::error_code code, const std::string& path) {
    throw EOSError(code, path);
}

// Plain errno values are read in the generic category.
void RaiseOSError(int errnoValue, const std::string& path) {
    throw EOSError(std::error_code(errnoValue, std::generic_category()), path);
}
