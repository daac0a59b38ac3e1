#pragma once
// printf-style formatting of the engine's fixed message texts ("File %s could
// not be found"). Only %s, %d, %u and %% are used by those texts; the result
// does not depend on the process locale.

#include <string>

std::string FormatMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
