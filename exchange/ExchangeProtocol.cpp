#include "exchange/ExchangeProtocol.h"

#include <curl/curl.h>

#include <algorithm>
#include <limits>
#include <cerrno>
#include <fstream>
#include <sstream>

#include "common/Exceptions.h"
#include "common/FileHelpers.h"
#include "common/UserInterfacePort.h"
#include "engine/text/CodePages.h"
#include "engine/text/FileNameCase.h"
#include "exchange/HttpConnection.h"
#include "exchange/TransferError.h"

namespace {

// Two file times closer than this (1.296 s) count as equal: file systems keep
// times with a two-second or coarser step.
constexpr TDateTime TimeTolerance = 1.5e-5;

// Error bodies and folder lists are kept up to these sizes.
constexpr size_t ErrorBodyLimit = 64 * 1024;
constexpr size_t FolderListLimit = static_cast<size_t>(TExchangeProtocol::MemoryReplyLimit);
constexpr size_t InfoReplyLimit = 1024;
constexpr size_t UploadReplyLimit = 256;

std::string Quoted(const std::string& name) {
    return "\"" + name + "\"";
}

// libcurl failures that happen before anything is sent: the request itself
// could not be made.
bool RequestNotMade(int code) {
    return code == CURLE_UNSUPPORTED_PROTOCOL || code == CURLE_FAILED_INIT ||
           code == CURLE_URL_MALFORMAT || code == CURLE_OUT_OF_MEMORY;
}

// Server texts (status line, bodies) are Windows-1251 bytes.
std::string ServerText(std::string_view bytes) {
    return Cp1251ToUtf8(bytes);
}

TTransferFailure FailureOf(const THttpOutcome& o) {
    return TTransferFailure{o.code, o.certificateCheck, o.errorText};
}

// a + b for sizes, held at the largest value instead of overflowing.
int64_t SaturatedSum(int64_t a, int64_t b) {
    return a > std::numeric_limits<int64_t>::max() - b ? std::numeric_limits<int64_t>::max()
                                                       : a + b;
}

}  // namespace

TExchangeProtocol::TExchangeProtocol(const TConnectionSettings& settings, TProgressPort& progress,
                                     TCancelCheck cancelled)
    : settings_(settings),
      progress_(progress),
      cancelled_(std::move(cancelled)),
      http_(std::make_unique<THttpConnection>(settings_)) {}

TExchangeProtocol::~TExchangeProtocol() = default;

std::string TExchangeProtocol::Target(const std::string& kindPart) const {
    return settings_.requestPrefix + kindPart;
}

void TExchangeProtocol::Fail(const std::string& what, const TTransferFailure& failure) const {
    throw ETransferError(what + "\r" + TransferFailureText(failure, settings_.host),
                         TransferFailureLogText(failure));
}

void TExchangeProtocol::Fail(const std::string& what, const THttpOutcome& outcome) const {
    Fail(what, FailureOf(outcome));
}

void TExchangeProtocol::BrokenTransfer(const std::string& file, int code) const {
    Fail("Передача файла " + Quoted(file) + " прервана.", TTransferFailure{code, 0, {}});
}

void TExchangeProtocol::CancelCheck() {
    if (cancelled_ && cancelled_()) Abort();
}

void TExchangeProtocol::Tick() {
    ProcessPendingEvents();
    CancelCheck();
}

void TExchangeProtocol::Progress(int64_t done, int64_t total) {
    if (total <= 0) total = ProgressFallbackTotal;
    const int64_t percent = std::clamp<int64_t>(done * 100 / total, 0, 100);
    if (percent != lastPercent_) {
        lastPercent_ = static_cast<int>(percent);
        progress_.SetProgress(lastPercent_);
    }
}

TRemoteFileInfo TExchangeProtocol::GetFileInfo(const std::string& dir, const std::string& file) {
    TRemoteFileInfo info;
    const std::string target =
        Target("2&dir=" + EncodeQueryValue(dir) + "&file=" + EncodeQueryValue(file));
    std::string reply;
    const auto sink = [&](const char* data, size_t size, const THttpOutcome& o) {
        if (o.status != 200) return true;  // the body of an error page is not needed
        reply.append(data, std::min(size, InfoReplyLimit - reply.size()));
        return reply.size() < InfoReplyLimit;
    };
    const THttpOutcome o = http_->Get(target, sink, [this] { Tick(); });
    if (RequestNotMade(o.code)) Fail("Не удается послать запрос.", o);
    // A line that failed (no connection, a refused certificate, a time-out,
    // a reply cut short) tells nothing about the file: taken for "not found"
    // it would read as "no new price list" while the server was never heard.
    if (o.code != 0) Fail("Не удается получить сведения о файле " + Quoted(file) + ".", o);
    if (!o.answered) return info;
    switch (o.status) {
        case 200:
            return ParseFileInfoReply(reply, file);
        case 401:
            throw Exception("Ошибка авторизации.\rНеправильный логин или пароль!");
        case 404:
            return info;
        default:
            throw Exception("Ошибка: " + ServerText(o.statusText));
    }
}

void TExchangeProtocol::GetFile(const std::string& dir, const std::string& file, int64_t offset,
                                std::ostream& stream, int64_t maxBytes) {
    lastPercent_ = -1;
    Progress(0, 1);
    const std::string target =
        Target("1&dir=" + EncodeQueryValue(dir) + "&file=" + EncodeQueryValue(file) +
               "&pos=" + std::to_string(offset));
    stream.seekp(offset);
    if (!stream) RaiseOSError(EIO);
    int64_t received = 0;
    bool started = false;
    bool overrun = false;
    std::string errorBody;
    const auto sink = [&](const char* data, size_t size, const THttpOutcome& o) {
        // The total is the whole file: the offset plus what the reply carries.
        const int64_t total =
            o.contentLength > 0 ? offset + o.contentLength : ProgressFallbackTotal;
        if (!started) {
            started = true;
            Progress(offset, total);
        }
        // What arrived is stored in one write (a write per piece would be a
        // system call per kilobyte); progress and the cancel check then
        // follow it piece by piece.
        if (o.status == 200) {
            if (maxBytes >= 0 && received + static_cast<int64_t>(size) > maxBytes) {
                overrun = true;
                return false;
            }
            if (!stream.write(data, static_cast<std::streamsize>(size)))
                RaiseOSError(errno ? errno : EIO);
        } else if (errorBody.size() < ErrorBodyLimit) {
            errorBody.append(data, std::min(size, ErrorBodyLimit - errorBody.size()));
        }
        while (size > 0) {
            const size_t piece = std::min(size, DownloadChunk);
            received += static_cast<int64_t>(piece);
            Progress(offset + received, total);
            CancelCheck();
            size -= piece;
        }
        return true;
    };
    const THttpOutcome o = http_->Get(target, sink, [this] { Tick(); });
    if (RequestNotMade(o.code)) Fail("Не удается запросить файл " + Quoted(file) + ".", o);
    if (!o.answered) Fail("Не удается открыть файл " + Quoted(file) + ".", o);
    if (o.status != 200) {
        throw Exception("Ошибка: " + ServerText(o.statusText) + "\r" + ServerText(errorBody));
    }
    // A body cut short (the connection closed early, less than Content-Length)
    // or running past the size announced is no complete file.
    if (overrun) BrokenTransfer(file, CURLE_FILESIZE_EXCEEDED);
    if (o.code != 0) Fail("Передача файла " + Quoted(file) + " прервана.", o);
    stream.flush();
    if (!stream) RaiseOSError(errno ? errno : EIO);
}

bool TExchangeProtocol::GetFileIfNewer(const std::string& dir, const std::string& statusText,
                                       const std::filesystem::path& localPath,
                                       const std::string& remoteName) {
    const TRemoteFileInfo info = GetFileInfo(dir, remoteName);
    const std::filesystem::path path = ResolveFileName(localPath);
    int64_t offset = 0;
    if (settings_.resume) {
        const int64_t localSize = FileSizeOf(path);
        if (localSize >= 0) {
            const TDateTime localTime = FileDateOf(path);
            if (localTime >= info.time - TimeTolerance && info.size >= localSize)
                offset = localSize;
        }
        if (info.size == offset) return false;
    }
    progress_.ShowStatus(statusText);
    std::fstream file;
    if (offset > 0) {
        file.open(path, std::ios::in | std::ios::out | std::ios::binary);
    } else {
        file.open(path, std::ios::out | std::ios::trunc | std::ios::binary);
    }
    if (!file) RaiseOSError(errno ? errno : EIO, path.string());
    const auto stampTime = [&] {
        file.close();
        if (FileSizeOf(path) >= 0) SetFileDateOf(path, info.time);
    };
    try {
        const int64_t maxBytes =
            info.Found() ? SaturatedSum(info.size - offset, OverrunMargin) : -1;
        GetFile(dir, remoteName, offset, file, maxBytes);
    } catch (...) {
        stampTime();
        throw;
    }
    stampTime();
    // The server announced the size: a body that ended short of it (a
    // Content-Length smaller than the file) leaves a part, not the file.
    if (info.Found() && FileSizeOf(path) < info.size) {
        BrokenTransfer(remoteName, CURLE_PARTIAL_FILE);
    }
    return true;
}

std::vector<std::string> TExchangeProtocol::GetFolderList(const std::string& dir) {
    lastPercent_ = -1;
    Progress(0, 1);
    const std::string target = Target("4&dir=" + EncodeQueryValue(dir));
    std::string body;
    bool tooLong = false;
    const auto sink = [&](const char* data, size_t size, const THttpOutcome& o) {
        if (o.status != 200) return true;
        if (body.size() + size > FolderListLimit) {
            tooLong = true;
            return false;
        }
        body.append(data, size);
        Progress(static_cast<int64_t>(body.size()), o.contentLength);
        CancelCheck();
        return true;
    };
    const THttpOutcome o = http_->Get(target, sink, [this] { Tick(); });
    if (RequestNotMade(o.code)) Fail("Не удается послать запрос.", o);
    if (!o.answered) Fail("Не удается прочитать папку " + Quoted(dir) + ".", o);
    if (o.status != 200) throw Exception("Ошибка: " + ServerText(o.statusText));
    // A list cut short could end in half a name: no list is better.
    if (tooLong)
        Fail("Не удается прочитать папку " + Quoted(dir) + ".",
             TTransferFailure{CURLE_FILESIZE_EXCEEDED, 0, {}});
    if (o.code != 0) Fail("Не удается прочитать папку " + Quoted(dir) + ".", o);
    return ParseFolderList(body);
}

void TExchangeProtocol::PutFile(const std::string& dir, const std::filesystem::path& localPath,
                                const std::string& remoteName) {
    lastPercent_ = -1;
    Progress(0, 1);
    const std::filesystem::path path = ResolveFileName(localPath);
    const int64_t size = FileSizeOf(path);
    if (size < 0) throw Exception("Файл не найден:\r" + localPath.string());
    if (!RemoteNameFits(remoteName)) throw Exception(RemoteNameRefusal(remoteName));
    const std::string target =
        Target("3&dir=" + EncodeQueryValue(dir) + "&file=" + EncodeQueryValue(remoteName));
    std::ifstream file(path, std::ios::binary);
    if (!file) RaiseOSError(errno ? errno : EIO, path.string());
    int64_t sent = 0;
    const auto source = [&](char* buffer, size_t room) -> size_t {
        const int64_t left = size - sent;
        const size_t want = static_cast<size_t>(std::min<int64_t>(
            {left, static_cast<int64_t>(room), static_cast<int64_t>(UploadChunk)}));
        if (want == 0) return 0;
        file.read(buffer, static_cast<std::streamsize>(want));
        const auto got = static_cast<size_t>(file.gcount());
        sent += static_cast<int64_t>(got);
        Progress(sent, size);
        CancelCheck();
        return got;
    };
    std::string reply;
    const auto sink = [&](const char* data, size_t bytes, const THttpOutcome&) {
        reply.append(data, std::min(bytes, UploadReplyLimit - reply.size()));
        return reply.size() < UploadReplyLimit;
    };
    const THttpOutcome o = http_->Post(target, size, source, sink, [this] { Tick(); });
    file.close();
    if (RequestNotMade(o.code)) Fail("Не удается сформировать запрос .", o);
    if (!o.answered && sent == 0) Fail("Не послать запрос HttpSendRequestEx.", o);
    // The line failed midway (a time-out, a reset): no reply to show, only why.
    if (o.code != 0 && !o.stopped)
        Fail("Не удалось отправить файл " + localPath.string() + ".", o);
    int64_t count = -1;
    const bool counted = o.answered && ParseByteCount(reply, count);
    if (o.status != 200 || !counted || count != size) {
        throw Exception("Не удалось отправить файл:" + localPath.string() + "\r\n" +
                        ServerText(o.statusText) + "(" + std::to_string(o.status) + ")" + "\r" +
                        ServerText(reply));
    }
    // The server has the file whole: the caller must learn that, so a Cancel
    // pressed meanwhile waits for the caller's next check.
    lastPercent_ = -1;
    Progress(0, 1);
}

std::string TExchangeProtocol::GetSmallFile(const std::string& dir, const TRemoteFileInfo& info) {
    if (info.size > MemoryReplyLimit) {
        throw Exception("Файл " + Quoted(info.name) + " сервера " + settings_.host +
                        " слишком велик: " + std::to_string(info.size) +
                        " байт, допускается не более " + std::to_string(MemoryReplyLimit) + ".");
    }
    std::stringstream stream(std::ios::in | std::ios::out | std::ios::binary);
    GetFile(dir, info.name, 0, stream,
            std::min(info.size + OverrunMargin, MemoryReplyLimit + OverrunMargin));
    return stream.str();
}

bool RemoteNameFits(const std::string& name) {
    return Cp1251ToUtf8(Utf8ToCp1251(name)) == name;
}

std::string RemoteNameRefusal(const std::string& name) {
    return "Имя файла \"" + name +
           "\" содержит символы, которых нет в кодировке Windows-1251: файл не отправлен. "
           "Переименуйте его.";
}
