#pragma once
// Reading the exchange script's replies: the file information
// "size;dd.mm.yyyy hh:mm:ss", the folder list "a.zip:b.zip" and the upload's
// byte count. Replies are Windows-1251 bytes; names come back as UTF-8.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/DateTime.h"

// 31.12.9999 23:59:59: the time of a file the server does not have.
inline constexpr TDateTime NoRemoteFileTime = 2958465.99998843;

// What the server tells about one file. An empty name means "not found".
struct TRemoteFileInfo {
    std::string name;
    int64_t size = 0;
    TDateTime time = NoRemoteFileTime;
    bool Found() const { return !name.empty(); }
};

// The text without blanks and control characters at both ends.
std::string TrimText(std::string_view text);

// Reads a file-information reply for `name`. No ";" gives "not found". The size
// is the text before the first ";" with every blank and no-break blank (0xA0,
// also as the UTF-8 pair C2 A0) taken out, as a decimal integer (otherwise
// EConvertError); the time after it is "d.m.yyyy h:m[:s]", an unreadable time
// leaving NoRemoteFileTime.
TRemoteFileInfo ParseFileInfoReply(std::string_view reply, const std::string& name);

// Reads "d.m.yyyy h:m[:s]" with a four-digit year; false for anything else.
bool ParseServerTime(std::string_view text, TDateTime& time);

// Splits a folder list at ":", trimming each name and dropping empty ones;
// names keep the server's order.
std::vector<std::string> ParseFolderList(std::string_view body);

// Reads the upload reply as a decimal integer; false when it is none.
bool ParseByteCount(std::string_view reply, int64_t& count);
