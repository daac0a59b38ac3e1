/*
 * Drives dial-up profiles through the nmcli command-line client. Each query or change runs it as a
 * child process with terse output, and Check turns a non-zero exit into an ERasException carrying
 * the first message line. Dial first adopts an active connection for the entry; otherwise it
 * copies the user name and number into the profile and starts a worker thread running "connection
 * up" plus a poller thread reading device states. Both threads share a TDialJob (states, done,
 * failed, error) under its mutex, which DeliverStateChanges drains on the caller's thread to fire
 * OnStateChange. StopWorker must run before the job or threads are replaced, as Dial, HangUp and
 * the destructor do.
 */
#include "dialup/RasDialer.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "common/ChildProcess.h"
#include "common/SystemErrorText.h"
#include "common/UserInterfacePort.h"
#include "dialup/NmcliTerse.h"
#include "dialup/RasStateText.h"
#include "engine/text/TextCase.h"

namespace {

// Removes spaces, tabs, CR and LF at both ends; e.g. " a b \n" gives "a b", and an all-blank text
// gives "".
std::string Trim(std::string_view text) {
    const char* blanks = " \t\r\n";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    size_t last = text.find_last_not_of(blanks);
    return std::string(text.substr(first, last - first + 1));
}

// Profile types that are dial-up entries: mobile broadband, DSL and dial-up
// networking over Bluetooth.
bool IsDialUpType(const std::string& type) {
    // Compared case-sensitively with nmcli's type words; profiles of any other type are left out
    // of the entry listings.
    return type == "gsm" || type == "cdma" || type == "pppoe" || type == "adsl" ||
           type == "bluetooth";
}

// The setting of a profile type that holds the user name and password.
std::string SecretSetting(const std::string& type) {
    if (type == "bluetooth") return "gsm";  // dial-up networking uses the gsm setting
    return type;
}

// The setting holding the number dialled; empty for types without one.
std::string NumberSetting(const std::string& type) {
    // pppoe and adsl have no number setting, so their number is never read or changed.
    if (type == "gsm" || type == "bluetooth") return "gsm";
    if (type == "cdma") return "cdma";
    return {};
}

// GetDevices offers only gsm and cdma devices for new entries.
bool IsModemDevice(const std::string& type) {
    return type == "gsm" || type == "cdma";
}

// The first non-blank line, trimmed; this is the text shown for a failed nmcli run.
std::string FirstLine(const std::string& text) {
    for (const auto& line : TerseLines(text)) {
        std::string trimmed = Trim(line);
        if (!trimmed.empty()) return trimmed;
    }
    return {};
}

// Raised by LoadDialParams and EditEntry when entry_ matches no dial-up profile.
std::string UnknownEntryText(const std::string& name) {
    return "Error: unknown connection '" + name + "'.";
}

// Raised when nmcli cannot be started at all, both by Run and by the dial worker.
const char* const kNoDialUp = "Error opening nmcli";

// Key/value lines of a terse detail view ("gsm.username:john").
std::vector<std::pair<std::string, std::string>> DetailValues(const std::string& output) {
    // Fields after the key are joined again with ":", so a value containing an unescaped colon
    // stays whole; e.g. "x:a:b" gives ("x","a:b"). Lines without a colon are dropped.
    std::vector<std::pair<std::string, std::string>> values;
    for (const auto& line : TerseLines(output)) {
        auto fields = SplitTerseLine(line);
        if (fields.size() < 2) continue;
        std::string value = fields[1];
        for (size_t i = 2; i < fields.size(); ++i) value += ":" + fields[i];
        values.emplace_back(fields[0], value);
    }
    return values;
}

std::string DetailValue(const std::vector<std::pair<std::string, std::string>>& values,
                        const std::string& key) {
    // The first matching key wins. "<hidden>" and "--" become empty, so they are never stored or
    // compared as real values.
    for (const auto& [k, v] : values)
        if (k == key) return v == "<hidden>" || v == "--" ? std::string() : v;
    return {};
}

// A private file (mode 0600) with the dial's secret, removed by the owner.
std::string WriteSecretsFile(const std::string& line) {
    // The user's runtime folder lives in memory and is the user's alone; the
    // temporary folder otherwise.
    std::error_code ec;
    // XDG_RUNTIME_DIR is used only when it is set, non-empty and a directory. An error from
    // is_directory goes into ec and also selects the temporary folder.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::filesystem::path folder = runtime && *runtime && std::filesystem::is_directory(runtime, ec)
                                       ? std::filesystem::path(runtime)
                                       : std::filesystem::temp_directory_path();
    std::string pattern = (folder / "mirvak-dial-XXXXXX").string();
    // mkstemp replaces XXXXXX in place, so pattern becomes the file's real name, which is
    // returned.
    int fd = ::mkstemp(pattern.data());
    if (fd < 0) RaiseOSError(errno, pattern);
    const char* data = line.data();
    size_t left = line.size();
    // Loops over partial writes and retries on EINTR. On any other write error the file is closed
    // and removed before RaiseOSError, so no secret is left on disk.
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int error = errno;
            ::close(fd);
            ::unlink(pattern.c_str());
            RaiseOSError(error, pattern);
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
    ::close(fd);
    return pattern;
}

}  // namespace

// Exit code plus captured standard output and standard error of one nmcli run.
struct TRasDialer::TRunResult {
    int exitCode = 0;
    std::string output, errors;
};

TRasDialer::TRasDialer() = default;

// Cancels and joins both threads; a std::thread still joinable when destroyed would terminate the
// program.
TRasDialer::~TRasDialer() {
    StopWorker();
}

void TRasDialer::SetEntry(const std::string& name) {
    // Stored trimmed; every later lookup and nmcli argument uses this form.
    entry_ = Trim(name);
}

TRasDialer::TRunResult TRasDialer::Run(const std::vector<std::string>& arguments, bool localeC,
                                       std::chrono::milliseconds timeout) {
    TChildProcessOptions options;
    options.timeout = timeout;
    // LC_ALL=C keeps nmcli's words untranslated where the code parses them.
    if (localeC) options.environment = {{"LC_ALL", "C"}};
    TChildProcessResult r = RunChildProcess(NmcliProgram, arguments, options);
    // Only a failure to start or a timeout throws here. A non-zero exit is left to Check, so
    // GetEntryInfos can treat it as "no entries".
    if (!r.started) throw ERasException(kNoDialUp);
    if (r.timedOut)
        throw ERasException(SystemErrorMessage(std::error_code(ETIMEDOUT, std::generic_category())));
    return TRunResult{r.exitCode, std::move(r.output), std::move(r.errors)};
}

TRasDialer::TRunResult TRasDialer::Run(const std::vector<std::string>& arguments, bool localeC) {
    return Run(arguments, localeC, CommandTimeout);
}

void TRasDialer::Check(const TRunResult& result) {
    if (result.exitCode == 0) return;
    // The first non-blank line of standard error is preferred, then of standard output, then the
    // bare code; e.g. exit 10 with no output gives "nmcli: exit code 10".
    std::string text = FirstLine(result.errors);
    if (text.empty()) text = FirstLine(result.output);
    if (text.empty()) text = "nmcli: exit code " + std::to_string(result.exitCode);
    throw ERasException(text);
}

void TRasDialer::Fire(int state) {
    // Nothing happens without a handler; the state's text comes from RasStateText.
    if (OnStateChange) OnStateChange(*this, state, RasStateText(state));
}

std::vector<TRasEntryInfo> TRasDialer::GetEntryInfos() {
    std::vector<TRasEntryInfo> entries;
    TRunResult result;
    try {
        // A failure to start or a timeout gives an empty list, as a non-zero exit does. Kept lines
        // need exactly three fields, a name and a dial-up type; e.g. "Home:x:gsm" is kept,
        // "Office:y:ethernet" is not.
        result = Run({"-t", "-f", "NAME,UUID,TYPE", "connection", "show"});
    } catch (const ERasException&) {
        return entries;  // no client: no entries
    }
    if (result.exitCode != 0) return entries;  // e.g. the network manager is not running
    for (const auto& line : TerseLines(result.output)) {
        auto fields = SplitTerseLine(line);
        if (fields.size() != 3 || fields[0].empty() || !IsDialUpType(fields[2])) continue;
        entries.push_back({fields[0], fields[1], fields[2]});
    }
    return entries;
}

std::vector<std::string> TRasDialer::GetEntries() {
    std::vector<std::string> names;
    for (auto& e : GetEntryInfos()) names.push_back(std::move(e.name));
    return names;
}

int TRasDialer::EntryIndex() {
    // entry_ is replaced by its uppercased form before comparing, and both sides are uppercased;
    // the result indexes GetEntries, or is -1.
    entry_ = UpperCaseText(entry_);
    auto names = GetEntries();
    for (size_t i = 0; i < names.size(); ++i)
        if (UpperCaseText(names[i]) == entry_) return static_cast<int>(i);
    return -1;
}

// An exact match is tried before SameText, so of "dial" and "Dial" the exact one wins. The pointer
// points into entries and is valid only while that vector lives.
const TRasEntryInfo* TRasDialer::FindEntry(const std::vector<TRasEntryInfo>& entries) const {
    for (const auto& e : entries)
        if (e.name == entry_) return &e;
    for (const auto& e : entries)
        if (SameText(e.name, entry_)) return &e;
    return nullptr;
}

std::vector<std::pair<std::string, std::string>> TRasDialer::GetDevices() {
    // Unlike the entry listing, this raises through Check on a failed run.
    auto result = Run({"-t", "-f", "DEVICE,TYPE", "device", "status"});
    Check(result);
    std::vector<std::pair<std::string, std::string>> devices;
    for (const auto& line : TerseLines(result.output)) {
        auto fields = SplitTerseLine(line);
        if (fields.size() == 2 && !fields[0].empty() && IsModemDevice(fields[1]))
            devices.emplace_back(fields[0], fields[1]);
    }
    return devices;
}

std::vector<std::pair<std::string, std::string>> TRasDialer::GetActiveConnections() {
    auto result = Run({"-t", "-f", "NAME,TYPE,STATE", "connection", "show", "--active"});
    Check(result);
    std::vector<std::pair<std::string, std::string>> active;
    for (const auto& line : TerseLines(result.output)) {
        auto fields = SplitTerseLine(line);
        // Only connections whose state maps to RASCS_Connected count; activating ones are left
        // out.
        if (fields.size() == 3 && IsDialUpType(fields[1]) &&
            NmActivationToRasState(fields[2]) == RASCS_Connected)
            active.emplace_back(fields[0], fields[0]);
    }
    return active;
}

bool TRasDialer::Connected() {
    // An empty handle answers false without running nmcli; a failing listing also counts as not
    // connected.
    if (handle_.empty()) return false;
    try {
        for (const auto& [name, handle] : GetActiveConnections())
            if (handle == handle_) return true;
    } catch (const ERasException&) {
    }
    return false;
}

void TRasDialer::LoadDialParams() {
    auto entries = GetEntryInfos();
    const TRasEntryInfo* info = FindEntry(entries);
    if (!info) throw ERasException(UnknownEntryText(entry_));
    std::string secret = SecretSetting(info->type);
    std::string number = NumberSetting(info->type);
    // E.g. gsm gives "gsm.username,gsm.password,gsm.number", bluetooth reads the gsm setting too,
    // and pppoe gives only the user name and password.
    std::string fields = secret + ".username," + secret + ".password";
    if (!number.empty()) fields += "," + number + ".number";
    // -s: the secrets too (the password; hidden when not allowed).
    auto result = Run({"-s", "-t", "-f", fields, "connection", "show", "id", info->name});
    Check(result);
    auto values = DetailValues(result.output);
    UserName = DetailValue(values, secret + ".username");
    Password = DetailValue(values, secret + ".password");
    // Domain is always emptied; PhoneNumber keeps its old value for types without a number
    // setting.
    Domain.clear();
    if (!number.empty()) PhoneNumber = DetailValue(values, number + ".number");
}

void TRasDialer::Dial() {
    // An active profile with the entry's name, ignoring case, is adopted without dialling and
    // dialledByMe_ stays false, so HangUp will not take it down.
    if (Connected()) return;
    StopWorker();
    hungUp_ = false;
    dialledByMe_ = false;
    handle_.clear();
    auto active = GetActiveConnections();
    std::string upper = UpperCaseText(entry_);
    for (const auto& [name, handle] : active) {
        if (UpperCaseText(name) == upper) {
            handle_ = handle;
            return;
        }
    }
    // With UseEstablished, the first active dial-up connection listed is adopted even under
    // another name.
    if (UseEstablished && !active.empty()) {
        handle_ = active.front().second;
        return;
    }

    auto entries = GetEntryInfos();
    const TRasEntryInfo* info = FindEntry(entries);
    // An empty user name loads the whole set, password included, from the profile. Otherwise only
    // the values that differ are written with "connection modify", and a blank PhoneNumber never
    // overwrites the stored number.
    if (info && Trim(UserName).empty()) {
        LoadDialParams();
    } else if (info) {
        // The user name and number given for this dial replace the entry's.
        std::string secret = SecretSetting(info->type);
        std::string number = NumberSetting(info->type);
        std::string fields = secret + ".username";
        if (!number.empty()) fields += "," + number + ".number";
        auto result = Run({"-t", "-f", fields, "connection", "show", "id", info->name});
        Check(result);
        auto values = DetailValues(result.output);
        std::vector<std::string> changes;
        // E.g. the profile has gsm.username "a" and UserName is "b": args become "connection
        // modify id X gsm.username b".
        if (DetailValue(values, secret + ".username") != UserName)
            changes.insert(changes.end(), {secret + ".username", UserName});
        if (!number.empty() && !Trim(PhoneNumber).empty() &&
            DetailValue(values, number + ".number") != PhoneNumber)
            changes.insert(changes.end(), {number + ".number", PhoneNumber});
        if (!changes.empty()) {
            std::vector<std::string> args{"connection", "modify", "id", info->name};
            args.insert(args.end(), changes.begin(), changes.end());
            Check(Run(args, false));
        }
    }
    // With no matching profile, info is null and entry_ goes to nmcli as it is.
    StartDial(info);
    // An asynchronous dial returns here, and the caller must call DeliverStateChanges. A
    // synchronous one pumps events until the job ends; a HangUp from an event handler sets hungUp_
    // and ends the loop.
    if (!Sync) return;
    while (DeliverStateChanges()) {
        ProcessPendingEvents();
        if (hungUp_) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void TRasDialer::StartDial(const TRasEntryInfo* info) {
    std::string name = info ? info->name : entry_;
    // DialTimeout's count is taken as milliseconds and rounded up to whole seconds, at least 1;
    // e.g. 1500 gives 2 and 0 gives 1.
    auto waitSeconds = std::max<long long>(1, (DialTimeout.count() + 999) / 1000);
    std::vector<std::string> args{"--wait", std::to_string(waitSeconds), "connection", "up", "id",
                                  name};
    std::string secretsFile;
    if (info && !Password.empty()) {
        // One line "setting.password:value"; a line break would start another
        // line, so the password ends there.
        std::string password = Password.substr(0, Password.find_first_of("\r\n"));
        secretsFile = WriteSecretsFile(SecretSetting(info->type) + ".password:" + password + "\n");
        args.insert(args.end(), {"passwd-file", secretsFile});
    }
    job_ = std::make_shared<TDialJob>();
    job_->states.push_back(RASCS_ConnectDevice);
    handle_ = name;
    dialledByMe_ = true;

    TChildProcessOptions options;
    // The process limit is nmcli's own wait plus a fifth plus one second, e.g. 30 s gives 37 s, so
    // nmcli's own timeout normally ends the run first.
    options.timeout = DialTimeout + DialTimeout / 5 + std::chrono::seconds(1);
    options.cancel = &job_->cancel;
    std::string program = NmcliProgram;
    try {
        // The thread holds copies and the shared job, not this object. The secrets file is removed
        // as soon as nmcli has finished, whatever the outcome.
        worker_ = std::thread([job = job_, program, args, options, secretsFile] {
            TChildProcessResult r = RunChildProcess(program, args, options);
            if (!secretsFile.empty()) ::unlink(secretsFile.c_str());
            std::lock_guard lock(job->mutex);
            // A cancelled run records no failure, but done is still set below.
            if (r.cancelled) {
            } else if (!r.started) {
                job->failed = true;
                job->error = kNoDialUp;
            } else if (r.timedOut) {
                job->failed = true;
                job->error = SystemErrorMessage(std::error_code(ETIMEDOUT, std::generic_category()));
            } else if (r.exitCode != 0) {
                job->failed = true;
                job->error = FirstLine(r.errors);
                if (job->error.empty()) job->error = FirstLine(r.output);
                if (job->error.empty())
                    job->error = "nmcli: exit code " + std::to_string(r.exitCode);
            } else {
                job->states.push_back(RASCS_Connected);
            }
            job->done = true;
        });
    } catch (...) {
        // If a thread cannot be started, the secret is removed and the job dropped before the
        // exception goes on.
        if (!secretsFile.empty()) ::unlink(secretsFile.c_str());
        job_.reset();
        throw;
    }
    // The dial itself tells nothing until it ends: the states on the way come
    // from the device the profile is activated on.
    TChildProcessOptions pollOptions;
    pollOptions.timeout =
        std::min<std::chrono::milliseconds>(CommandTimeout, std::chrono::seconds(10));
    pollOptions.cancel = &job_->cancel;
    pollOptions.environment = {{"LC_ALL", "C"}};
    try {
        poller_ = std::thread([job = job_, program, name, pollOptions, interval = PollInterval] {
            int last = RASCS_ConnectDevice;
            for (;;) {
                // Waits PollInterval in 20 ms steps, checking cancel and done, so StopWorker waits
                // at most a step plus one running poll.
                for (auto waited = std::chrono::milliseconds(0); waited < interval;
                     waited += std::chrono::milliseconds(20)) {
                    if (job->cancel) return;
                    {
                        std::lock_guard lock(job->mutex);
                        if (job->done) return;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
                TChildProcessResult r = RunChildProcess(
                    program, {"-t", "-f", "DEVICE,STATE,CONNECTION", "device", "status"},
                    pollOptions);
                // The poller stops if nmcli cannot start; a non-zero exit is retried after the
                // next interval.
                if (!r.started) return;
                if (r.exitCode != 0) continue;
                for (const auto& line : TerseLines(r.output)) {
                    auto fields = SplitTerseLine(line);
                    // Only the device whose CONNECTION is this profile is read. Unknown, repeated,
                    // Connected and Disconnected states are skipped: Connected comes only from the
                    // worker's successful exit, and Disconnected only from HangUp.
                    if (fields.size() != 3 || fields[2] != name) continue;
                    int state = NmDeviceToRasState(fields[1]);
                    if (state < 0 || state == last || state == RASCS_Connected ||
                        state == RASCS_Disconnected)
                        continue;
                    std::lock_guard lock(job->mutex);
                    // Checked again under the lock, so no state is queued after the worker has
                    // marked the job done.
                    if (job->done) return;
                    job->states.push_back(state);
                    last = state;
                }
            }
        });
    } catch (...) {
        // Without the states on the way the dial still works.
    }
}

// Returns true while the dial runs and false with no job or once it has ended; a failure hangs up
// and throws. States are swapped out under the lock and fired outside it, so a handler can call
// HangUp, whose join would otherwise wait on a worker blocked on this mutex.
bool TRasDialer::DeliverStateChanges() {
    if (!job_) return false;
    std::vector<int> states;
    bool done, failed;
    std::string error;
    {
        std::lock_guard lock(job_->mutex);
        states.swap(job_->states);
        done = job_->done;
        failed = job_->failed;
        error = job_->error;
    }
    for (int state : states) {
        // States still queued after a hang-up are dropped.
        if (hungUp_) break;
        Fire(state);
    }
    if (!done) return true;
    StopWorker();
    if (failed) RaiseDialError(error);
    return false;
}

void TRasDialer::RaiseDialError(const std::string& text) {
    // Hanging up first fires Disconnected and takes down the profile this dial started, before the
    // error reaches the caller.
    HangUp();
    throw ERasException(text);
}

void TRasDialer::StopWorker() {
    // The cancel flag stops the child processes through options.cancel and ends the poller's wait
    // loop; both threads are joined before the job is dropped.
    if (job_) job_->cancel = true;
    if (worker_.joinable()) worker_.join();
    if (poller_.joinable()) poller_.join();
    job_.reset();
}

void TRasDialer::HangUp() {
    // Runs once per dial; only Dial resets hungUp_.
    if (hungUp_) return;
    hungUp_ = true;
    StopWorker();
    // Only connections started by StartDial are taken down; adopted ones are just forgotten when
    // handle_ is cleared.
    if (dialledByMe_) {
        dialledByMe_ = false;
        Fire(RASCS_Disconnected);
        try {
            // Synchronous: nmcli waits for the connection to go, a second
            // less than the run may take; asynchronous: --wait 0, no wait.
            auto waitSeconds = std::max<long long>(1, CommandTimeout.count() / 1000 - 1);
            Run({"--wait", Sync ? std::to_string(waitSeconds) : "0", "connection", "down", "id",
                 handle_},
                false);
        } catch (const ERasException&) {
        }
    }
    handle_.clear();
}

void TRasDialer::CreateEntry(const std::string& deviceName, const std::string& deviceType) {
    std::string device = Trim(deviceName), type = Trim(deviceType);
    if (device.empty()) throw ERasException("Наименование модема не задано");
    if (type.empty()) throw ERasException("Тип модема не задан");
    if (Trim(PhoneNumber).empty()) throw ERasException("Телефон не задан");
    if (entry_.empty()) throw ERasException("Не задано наименование");
    // The duplicate check covers profiles of every type, ignoring case through SameText.
    auto existing = Run({"-t", "-f", "NAME", "connection", "show"});
    Check(existing);
    for (const auto& line : TerseLines(existing.output)) {
        auto fields = SplitTerseLine(line);
        if (!fields.empty() && SameText(fields[0], entry_))
            throw ERasException("Соединение с таким именем уже существует");
    }
    // Any device type other than cdma gets a gsm profile; autoconnect is off, so the profile comes
    // up only when dialled.
    std::string profileType = type == "cdma" ? "cdma" : "gsm";
    Check(Run({"connection", "add", "type", profileType, "con-name", entry_, "ifname", device,
               profileType + ".number", Trim(PhoneNumber), "connection.autoconnect", "no"},
              false));
}

void TRasDialer::EditEntry() {
    auto entries = GetEntryInfos();
    const TRasEntryInfo* info = FindEntry(entries);
    if (!info) throw ERasException(UnknownEntryText(entry_));
    // The editor is started by the profile's UUID without waiting; a false result becomes an error
    // naming EditorProgram.
    if (!StartDetachedProcess(EditorProgram, {"--edit=" + info->uuid}))
        throw ERasException("Error opening " + EditorProgram);
}

void TRasDialer::DeleteEntry() {
    // entry_ is passed as it is, with no lookup of the profile.
    Check(Run({"connection", "delete", "id", entry_}, false));
}

void TRasDialer::RenameEntry(const std::string& newName) {
    std::string name = Trim(newName);
    Check(Run({"connection", "modify", "id", entry_, "connection.id", name}, false));
    // entry_ takes the new name only after nmcli succeeded, because Check throws first otherwise.
    entry_ = name;
}
