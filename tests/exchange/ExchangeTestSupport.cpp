/*
 * Helpers shared by the exchange tests. They locate three nginx reference servers under the build
 * folder, starting them if need be, and build connection settings for them. They also give each
 * test a fresh scratch folder, read and write files byte for byte, and run a Python fault server
 * as a child process that talks over pipes. ServerRoot and ClientDataFolder call EnsureServers
 * first, so any caller of them, including ServerPort and ServerLog, gets running servers.
 * LargePriceTable and FaultContent build deterministic payloads.
 */
#include "ExchangeTestSupport.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace exchange_test {
namespace {

// The tests talk to 127.0.0.1 directly, whatever proxy the environment names.
const bool noProxy = [] {
    // This runs during static initialisation, before any test, and sets both spellings of the
    // variable because programs read either one.
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    return true;
}();

const fs::path SourceTests = fs::path(MIRVAK_TEST_DATA).parent_path();
const fs::path ServersDir = fs::path(MIRVAK_BINARY_DIR) / "tests" / "exchange_servers";

// The servers count as running only when all three pid files hold a number and signal 0 reaches
// that process; one missing or stale pid makes the answer false.
bool ServersRunning() {
    for (const char* name : {"plain", "secure", "expired"}) {
        const fs::path pid = ServersDir / name / "run" / "nginx.pid";
        std::ifstream in(pid);
        long value = 0;
        if (!(in >> value) || kill(static_cast<pid_t>(value), 0) != 0) return false;
    }
    return true;
}

// Run outside ctest (no fixture), the test process starts the servers itself
// and stops them when it ends.
void EnsureServers() {
    // The check and the start happen once per process; if the lambda throws, the flag stays unset
    // and the next call tries again.
    static std::once_flag once;
    std::call_once(once, [] {
        if (ServersRunning()) return;
        const std::string script = (SourceTests / "exchange" / "servers.sh").string();
        const std::string start = "'" + script + "' start '" + ServersDir.string() + "' >/dev/null";
        if (std::system(start.c_str()) != 0)
            throw std::runtime_error("the reference servers did not start");
        // stop is static because the atexit callback cannot capture; the callback is registered
        // only when this process started the servers, so servers already running, as under ctest,
        // are left alone.
        static const std::string stop =
            "'" + script + "' stop '" + ServersDir.string() + "' >/dev/null";
        std::atexit([] { (void)std::system(stop.c_str()); });
    });
}

}  // namespace

fs::path ServerRoot(TServerKind kind) {
    EnsureServers();
    // Expired leaves the switch and reaches the return below it, which also serves any value
    // outside the enum.
    switch (kind) {
        case TServerKind::Plain:
            return ServersDir / "plain";
        case TServerKind::Secure:
            return ServersDir / "secure";
        case TServerKind::Expired:
            break;
    }
    return ServersDir / "expired";
}

// A missing or unreadable port file leaves the port at 0.
int ServerPort(TServerKind kind) {
    std::ifstream in(ServerRoot(kind) / "run" / "port");
    int port = 0;
    in >> port;
    return port;
}

fs::path ClientDataFolder() {
    EnsureServers();
    return ServersDir / "client";
}

// Secure and Expired both use SSL and trust that server's own server.crt; the client data folder
// is passed only when a certificate is wanted, and both timeouts are 5 seconds.
TConnectionSettings ServerSettings(TServerKind kind, bool withCertificate, const std::string& user,
                                   const std::string& password) {
    TExchangeParams params;
    params.httpHost = "127.0.0.1/mirvak";
    params.httpName = user;
    params.httpPass = password;
    params.httpPort = ServerPort(kind);
    params.httpRest = true;
    params.httpSsl = kind != TServerKind::Plain;
    params.clientCertificate = withCertificate;
    TConnectionSettings s =
        MakeConnectionSettings(params, withCertificate ? ClientDataFolder() : fs::path());
    if (kind != TServerKind::Plain) s.trustFile = ServerRoot(kind) / "ssl" / "server.crt";
    s.connectSeconds = 5;
    s.stallSeconds = 5;
    return s;
}

// The folder is named after the suite and the test and is emptied on every call, so a second call
// in the same test removes what the first one made.
fs::path ScratchFolder() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    const fs::path dir = fs::path(MIRVAK_BINARY_DIR) / "tests" / "exchange_work" /
                         (std::string(info->test_suite_name()) + "." + info->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Binary mode returns the bytes unchanged, CR LF included.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Truncates any existing file; the parent folder must already exist.
void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Splits on LF only, so a CR before it stays in the line.
std::vector<std::string> ServerLog(TServerKind kind) {
    std::ifstream in(ServerRoot(kind) / "exch.log", std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The server is secure when a certificate name is given, and its request log is per test and
// removed first. The in pipe becomes the child's stdin and the out pipe its stdout; each execlp
// returns only on failure, and the child ends with 127 when none succeeds.
TFaultServer::TFaultServer(const std::string& certificate, const std::string& clientCheck)
    : secure_(!certificate.empty()) {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    log_ = fs::path(MIRVAK_BINARY_DIR) / "tests" / "exchange_work" /
           (std::string(info->test_suite_name()) + "." + info->name() + ".requests.jsonl");
    fs::create_directories(log_.parent_path());
    fs::remove(log_);
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe failed");
    const std::string script = (SourceTests / "exchange" / "fault_server.py").string();
    const std::string logPath = log_.string();
    const fs::path tls = SourceTests / "data" / "tls";
    const std::string certificateFile = (tls / (certificate + ".crt")).string();
    const std::string keyFile = (tls / "server.key").string();
    const std::string clientCa = (tls / "client-ca.crt").string();
    pid_ = fork();
    if (pid_ == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        close(in[0]);
        close(in[1]);
        close(out[0]);
        close(out[1]);
        if (secure_ && !clientCheck.empty()) {
            execlp("python3", "python3", script.c_str(), logPath.c_str(), "--tls",
                   certificateFile.c_str(), keyFile.c_str(), "--client-ca", clientCa.c_str(),
                   clientCheck.c_str(), static_cast<char*>(nullptr));
        }
        if (secure_) {
            execlp("python3", "python3", script.c_str(), logPath.c_str(), "--tls",
                   certificateFile.c_str(), keyFile.c_str(), static_cast<char*>(nullptr));
        }
        execlp("python3", "python3", script.c_str(), logPath.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // The parent keeps only the write end of the child's stdin; the server keeps running while it
    // stays open.
    close(in[0]);
    close(out[1]);
    stdinFd_ = in[1];
    std::string line;
    char ch = 0;
    while (read(out[0], &ch, 1) == 1 && ch != '\n') line += ch;
    close(out[0]);
    port_ = std::atoi(line.c_str());
    if (port_ <= 0) throw std::runtime_error("the fault server did not start");
}

// Waits up to 50 × 20 ms, one second in all, for the server to exit on its own, then kills it.
TFaultServer::~TFaultServer() {
    close(stdinFd_);  // the server ends when its input closes
    int status = 0;
    for (int i = 0; i < 50; ++i) {
        if (waitpid(pid_, &status, WNOHANG) == pid_) return;
        usleep(20000);
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
}

// The password is always "demo", resume maps to httpRest, and both timeouts are 2 seconds, shorter
// than for the reference servers.
TConnectionSettings TFaultServer::Settings(bool resume, const std::string& user) const {
    TExchangeParams params;
    params.httpHost = "127.0.0.1";
    params.httpName = user;
    params.httpPass = "demo";
    params.httpPort = port_;
    params.httpRest = resume;
    params.httpSsl = secure_;
    TConnectionSettings s = MakeConnectionSettings(params, {});
    s.connectSeconds = 2;
    s.stallSeconds = 2;
    return s;
}

// One request per line of the JSON-lines log, in the order the server wrote them.
std::vector<std::string> TFaultServer::Requests() const {
    std::ifstream in(log_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Byte i is i mod 251, so any range can be rebuilt alone and a misplaced resume offset shows as
// wrong bytes; the pattern repeats every 251 bytes and so does not line up with power-of-two
// lengths.
std::string FaultContent(int64_t start, int64_t end) {
    std::string bytes;
    for (int64_t i = start; i < end; ++i) bytes += static_cast<char>(i % 251);
    return bytes;
}

// Takes the header and record lengths from bytes 8–9 and 10–11 of the dBase header, little-endian.
// It repeats all whole records until there are at least the requested number of rows, writes the
// total into bytes 4–7, and appends the 0x1A end mark. The floor division drops any trailing byte,
// such as the sample's own end mark. For example, 3 sample records and a request for 10 rows give
// 4 copies, 12 records.
std::string LargePriceTable(int rows) {
    const std::string small =
        ReadFile(std::filesystem::path(MIRVAK_TEST_DATA) / "dbf" / "price_small.dbf");
    const auto u16 = [&](size_t at) {
        return static_cast<size_t>(static_cast<uint8_t>(small[at])) |
               static_cast<size_t>(static_cast<uint8_t>(small[at + 1])) << 8;
    };
    const size_t headerLength = u16(8), recordLength = u16(10);
    const size_t count = (small.size() - headerLength) / recordLength;
    const std::string records = small.substr(headerLength, count * recordLength);
    std::string table = small.substr(0, headerLength);
    size_t total = 0;
    // A count of rows of zero or less adds no records and writes a record count of 0.
    while (total < static_cast<size_t>(rows)) {
        table += records;
        total += count;
    }
    for (int i = 0; i < 4; ++i) table[4 + i] = static_cast<char>((total >> (8 * i)) & 0xFF);
    table += '\x1A';
    return table;
}

}  // namespace exchange_test
