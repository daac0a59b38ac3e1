#pragma once
// The four request kinds of the supplier's exchange script, and the
// conditional, resuming download that every received file goes through:
//
//   GetFileInfo    kind 2: size and time of a server file ("not found" is no error)
//   GetFile        kind 1: a server file from an offset into a stream
//   GetFileIfNewer kinds 2 and 1: skips an unchanged file, resumes a broken one
//   GetFolderList  kind 4: the names of a server folder
//   PutFile        kind 3: uploads a local file
//
// One object is one connection attempt. Progress goes to the progress port
// (0..100), status lines too; the cancel check runs after every chunk and
// several times a second while waiting, and ends the operation with EAbort.
// Every other failure raises Exception with the texts the user sees; a failure
// of the line or of the server's certificate raises ETransferError
// (TransferError.h): the step's sentence naming the file or folder, then the
// reason naming the host, e.g. "Не удается открыть файл \"x\".\rСервер
// 127.0.0.1 не отвечает: время ожидания истекло.". A file-information request
// whose line failed is such a failure, never "not found". A body that ends
// before its Content-Length, short of the size the file information
// announced, or runs far past it, is never taken for the file: it fails with
// "Передача файла \"%s\" прервана.\r" and the reason, and a folder list cut
// short fails instead of giving part of the names.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "common/ProgressPort.h"
#include "exchange/ConnectionSettings.h"
#include "exchange/ReplyParsing.h"

class THttpConnection;
struct THttpOutcome;
struct TTransferFailure;

class TExchangeProtocol {
public:
    // True when the user pressed Cancel.
    using TCancelCheck = std::function<bool()>;

    // Downloads are handled in pieces of this size (progress and cancel check
    // after each), uploads are read and sent in pieces of UploadChunk.
    static constexpr size_t DownloadChunk = 1024;
    static constexpr size_t UploadChunk = 2048;
    // The total that progress runs against when a reply has no Content-Length.
    static constexpr int64_t ProgressFallbackTotal = 1024;
    // A fetch may run this far past the size the file information announced
    // (the file may grow a little meanwhile) before it counts as broken.
    static constexpr int64_t OverrunMargin = 1 << 20;
    // Replies read into memory (control files, folder lists) are at most this
    // long; a larger one is refused with a message.
    static constexpr int64_t MemoryReplyLimit = 4 << 20;

    TExchangeProtocol(const TConnectionSettings& settings, TProgressPort& progress,
                      TCancelCheck cancelled);
    ~TExchangeProtocol();

    const TConnectionSettings& Settings() const { return settings_; }

    TRemoteFileInfo GetFileInfo(const std::string& dir, const std::string& file);

    // Writes the file from `offset` into the stream at that position. With
    // maxBytes >= 0 a body longer than that fails as a broken transfer.
    void GetFile(const std::string& dir, const std::string& file, int64_t offset,
                 std::ostream& stream, int64_t maxBytes = -1);

    // True when a transfer was made. The local file's time becomes the
    // server's, also after a broken transfer, so that the next attempt resumes.
    bool GetFileIfNewer(const std::string& dir, const std::string& statusText,
                        const std::filesystem::path& localPath, const std::string& remoteName);

    // A small server file (a control file) into memory: `info` as GetFileInfo
    // found it. One announced above MemoryReplyLimit is refused before it is
    // fetched; a body running past the announced size fails as broken.
    std::string GetSmallFile(const std::string& dir, const TRemoteFileInfo& info);

    std::vector<std::string> GetFolderList(const std::string& dir);

    // Returns once the server has confirmed the whole file; a Cancel pressed
    // after that is left to the caller's next check (the upload counts). A
    // remote name that Windows-1251 cannot carry is refused before anything
    // is sent (RemoteNameFits).
    void PutFile(const std::string& dir, const std::filesystem::path& localPath,
                 const std::string& remoteName);

    // The request target of a kind with its keys, e.g. Target("2&dir=", ...).
    std::string Target(const std::string& kindPart) const;

private:
    [[noreturn]] void Fail(const std::string& what, const TTransferFailure& failure) const;
    [[noreturn]] void Fail(const std::string& what, const THttpOutcome& outcome) const;
    [[noreturn]] void BrokenTransfer(const std::string& file, int code) const;
    void CancelCheck();
    void Tick();
    void Progress(int64_t done, int64_t total);

    TConnectionSettings settings_;
    TProgressPort& progress_;
    TCancelCheck cancelled_;
    std::unique_ptr<THttpConnection> http_;
    int lastPercent_ = -1;
};

// True when the name travels to the server unchanged: every character has a
// Windows-1251 code (the protocol's names are Windows-1251 bytes).
bool RemoteNameFits(const std::string& name);
// The message for a file whose name does not fit, naming it.
std::string RemoteNameRefusal(const std::string& name);
