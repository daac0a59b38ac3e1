/*
 * Builds the harness for exchange session tests: a fake dialer that records each dial and can fail
 * on demand, and a fixture that owns a store data folder and a locked, emptied user root on a
 * reference server. Members are built in declaration order, so the user lock is held before the
 * constructor body removes and rebuilds that root. The body then writes params.inf, creates the
 * data module and points its HTTP parameters at the chosen server. Run copies the HTTPS server's
 * certificate into the data folder before calling RunExchange, and Log and ServerRequests read the
 * results afterwards.
 */
#include "SessionTestSupport.h"

#include "ExchangeTestSupport.h"
#include "common/DataSetHelpers.h"
#include "common/Exceptions.h"
#include "engine/text/CodePages.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace exchange_test {

void TFakeDialer::Dial(const TDialSettings& settings, const TStateText& state,
                       const TWaitTick& tick) {
    // The entry is recorded before anything can throw, so a dial told to fail still shows up in
    // entries.
    entries.push_back(settings.entry);
    if (state) state("Набор номера");
    if (tick) tick();
    // The throw comes after the state and tick callbacks, so a test sees the dial's progress and
    // then its failure.
    if (!failWith.empty()) throw ERasException(failWith);
}

TSessionFixture::TUserLock::TUserLock(const fs::path& file) {
    fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // LOCK_EX blocks until another holder closes its descriptor; if open failed, fd stays negative
    // and no lock is taken.
    if (fd >= 0) ::flock(fd, LOCK_EX);
}

TSessionFixture::TUserLock::~TUserLock() {
    // Closing the descriptor is what releases the flock.
    if (fd >= 0) ::close(fd);
}

TSessionFixture::TSessionFixture(const std::string& user, const TInstallationOptions& options,
                                 TServerKind server)
    : store_(options),
      user_(user),
      server_(server),
      userLock_(ServerRoot(server) / "users" / (user + ".lock")) {
    serverHome_ = ServerRoot(server) / "users" / user;
    // Files left by earlier runs of the same user are removed before the folders are recreated.
    fs::remove_all(serverHome_);
    for (const char* folder : {"info", "prices", "images", "in", "orders", "out"})
        fs::create_directories(serverHome_ / folder);
    ServerText("info/params.inf", {"OLD_PERIOD=30"});
    // The data module must exist before SetParams, which goes through DM().
    store_.Create();
    const bool secure = server != TServerKind::Plain;
    SetParams({"HTTP_HOST=127.0.0.1/mirvak", "HTTP_PORT=" + std::to_string(ServerPort(server)),
               "HTTP_NAME=" + user, "HTTP_PASS=demo", "HTTP_REST=True",
               secure ? "HTTP_SSL=True" : "HTTP_SSL=False",
               "CONN_MODE=", "CONN_COUNT=1", "CONN_PAUSE=0", "ORDER_CONF=False",
               "AUTO_ORDER=False", "VERSION="});
}

void TSessionFixture::SetParams(const std::vector<std::string>& lines) {
    // The PARAMS dataset is put on its first record before the values are assigned.
    DM().hdsParams.First();
    AssignFieldValues(DM().hdsParams, lines);
}

void TSessionFixture::ServerText(const std::string& relative,
                                 const std::vector<std::string>& lines) {
    std::string text;
    // Every line gets CR LF, the last one too: {"A=1","B=2"} gives "A=1\r\nB=2\r\n".
    for (const std::string& line : lines) text += line + "\r\n";
    ServerBytes(relative, Utf8ToCp1251(text));
}

void TSessionFixture::ServerBytes(const std::string& relative, const std::string& bytes) {
    fs::create_directories((serverHome_ / relative).parent_path());
    WriteFile(serverHome_ / relative, bytes);
}

void TSessionFixture::RemoveServerFile(const std::string& relative) {
    // A file that does not exist is not an error for fs::remove.
    fs::remove(serverHome_ / relative);
}

TExchangeOutcome TSessionFixture::Run(int actions) {
    // An HTTPS server's own certificate is trusted the way a supplier's
    // customers get it: in the data folder.
    if (server_ != TServerKind::Plain) {
        fs::create_directories(Folder() / "openssl");
        // overwrite_existing lets Run be called more than once on the same fixture.
        fs::copy_file(ServerRoot(server_) / "ssl" / "server.crt", Folder() / "openssl" / "server.crt",
                      fs::copy_options::overwrite_existing);
    }
    TExchangeSetup setup{window};
    setup.dialer = sessionDialer;
    setup.flags = &flags;
    setup.interactive = false;
    setup.programVersion = programVersion;
    return RunExchange(DM(), actions, setup);
}

std::string TSessionFixture::Log() const {
    return Cp1251ToUtf8(ReadFile(Folder() / "Exchange.log"));
}

std::vector<std::string> TSessionFixture::ServerRequests() const {
    std::vector<std::string> mine;
    for (const std::string& line : ServerLog(server_))
        if (line.find(" " + user_ + " ") != std::string::npos) mine.push_back(line);
    return mine;
}

}  // namespace exchange_test
