#pragma once
// Support of the exchange tests: the reference servers (HTTP and HTTPS with a
// client certificate) started by the test fixture, a fault-injecting server
// per test, and a scratch folder per test.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "exchange/ConnectionSettings.h"

namespace exchange_test {

// Plain: HTTP. Secure: HTTPS requiring a client certificate. Expired: HTTPS
// whose certificate ran out long ago and names another host.
enum class TServerKind { Plain, Secure, Expired };

// The root folder of a reference server (its demo user's files are under
// users/demo); the servers are started when the fixture has not done it.
std::filesystem::path ServerRoot(TServerKind kind);
int ServerPort(TServerKind kind);
// The folder holding openssl/certificate.crt and .key accepted by the secure server.
std::filesystem::path ClientDataFolder();

// Settings for the reference server with user demo/demo; the secure one trusts
// the server's own certificate and presents the client certificate when
// withCertificate is set.
TConnectionSettings ServerSettings(TServerKind kind, bool withCertificate = true,
                                   const std::string& user = "demo",
                                   const std::string& password = "demo");

// A fresh empty folder for the running test.
std::filesystem::path ScratchFolder();

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);
// The request log lines of a reference server.
std::vector<std::string> ServerLog(TServerKind kind);

// A sound price table of at least `rows` records: the small price table of the
// test data with its records repeated (the header's count made to match).
std::string LargePriceTable(int rows);

// The fault-injecting server (fault_server.py) for the lifetime of the object.
class TFaultServer {
public:
    // Plain HTTP; with a certificate name ("local", "expired", ... of
    // tests/data/tls) HTTPS showing that certificate.
    // clientCheck: "" no client certificate asked for, "optional" or
    // "required" (signed by tests/data/tls/client-ca.crt).
    explicit TFaultServer(const std::string& certificate = {}, const std::string& clientCheck = {});
    ~TFaultServer();
    TFaultServer(const TFaultServer&) = delete;
    TFaultServer& operator=(const TFaultServer&) = delete;

    int Port() const { return port_; }
    // Settings pointing at it, with short time-outs.
    TConnectionSettings Settings(bool resume = true, const std::string& user = "demo") const;
    // One JSON line per request it served.
    std::vector<std::string> Requests() const;

private:
    bool secure_ = false;
    pid_t pid_ = -1;
    int stdinFd_ = -1;
    int port_ = 0;
    std::filesystem::path log_;
};

// The bytes the fault server sends for its 5000-byte file, from start to end.
std::string FaultContent(int64_t start, int64_t end);

}  // namespace exchange_test
