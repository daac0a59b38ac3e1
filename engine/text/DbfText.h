#pragma once
// Text between the engine's callers (UTF-8) and the bytes a table stores:
// Windows-1251, or code page 866 through the OEM translation when the table
// has TranslateASCII set. The record layer itself only sees stored bytes;
// these two are what the dataset boundary applies to string and memo values.

#include <string>
#include <string_view>

// UTF-8 to stored bytes: to Windows-1251 ("?" for characters it lacks), then
// to OEM when translate is set (up to the first zero byte).
std::string Utf8ToStored(std::string_view text, bool translate);
// Stored bytes to UTF-8: from OEM when translate is set, then from Windows-1251.
std::string StoredToUtf8(std::string_view bytes, bool translate);
