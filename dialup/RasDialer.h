#pragma once
// The dial-up component: dials a dial-up entry before an exchange and hangs it
// up afterwards, and lists, creates, renames and deletes the entries for the
// configuration dialog.
//
// The entries are the network manager's connection profiles of the dial-up
// kinds (mobile broadband "gsm" and "cdma", "pppoe", "adsl" and "bluetooth"
// dial-up networking); the work goes through its command-line client "nmcli",
// run from an argument list (no shell), each run bounded in time. Without the
// client every dial fails with ERasException and the listings are empty; with
// the network manager not running, likewise.
//
// Passwords never appear on a command line: a dial hands them over in a
// private temporary file (mode 0600, removed after the run) through nmcli's
// "passwd-file". The domain has no counterpart in the network manager and is
// not used.
//
// One object belongs to one thread (the caller's). With Sync false, Dial starts
// the dial on a worker thread and returns; the caller then calls
// DeliverStateChanges on its own thread from time to time, which fires
// OnStateChange for the states reported meanwhile and raises the dial's error.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/Exceptions.h"

class TRasDialer;
using TRasStateChangeEvent =
    std::function<void(TRasDialer& sender, int state, const std::string& stateStr)>;

// A connection profile that counts as a dial-up entry.
struct TRasEntryInfo {
    std::string name;
    std::string uuid;
    std::string type;  // the profile's connection type ("gsm", "pppoe", ...)
};

class TRasDialer {
public:
    TRasDialer();
    ~TRasDialer();
    TRasDialer(const TRasDialer&) = delete;
    TRasDialer& operator=(const TRasDialer&) = delete;

    // Entry name; assignments are trimmed.
    const std::string& Entry() const { return entry_; }
    void SetEntry(const std::string& name);
    std::string PhoneNumber, UserName, Password, Domain;
    // Dial and HangUp wait until the connection is up or gone.
    bool Sync = true;
    // Dial reuses a dial-up connection that is already up.
    bool UseEstablished = true;
    TRasStateChangeEvent OnStateChange;

    // The command-line client: a name looked up in PATH or a path.
    std::string NmcliProgram = "nmcli";
    // The program that edits an entry interactively (EditEntry).
    std::string EditorProgram = "nm-connection-editor";
    // How often a running dial asks for the device's state.
    std::chrono::milliseconds PollInterval{500};
    // Bound of every run of the client except the dial itself.
    std::chrono::milliseconds CommandTimeout{std::chrono::seconds(30)};
    // How long a dial may take before it fails; the client is killed a fifth
    // of that (and a second) later when it has not ended by itself.
    std::chrono::milliseconds DialTimeout{std::chrono::seconds(90)};

    void Dial();
    void HangUp();
    // This object's connection is up.
    bool Connected();
    // Fires OnStateChange for the states an asynchronous dial reported since the
    // last call; when the dial failed, hangs up and raises its ERasException.
    // Returns true while the dial is still running.
    bool DeliverStateChanges();

    // The dial-up entries (empty without the client or the network manager).
    std::vector<TRasEntryInfo> GetEntryInfos();
    std::vector<std::string> GetEntries();
    // The same list; the seam through which the data module asks for it.
    std::vector<std::string> EntryNames() { return GetEntries(); }
    // Entry upper-cased, then its index in GetEntries ignoring case; -1 when absent.
    int EntryIndex();
    // Devices a new entry can use (modems): device name and its type.
    std::vector<std::pair<std::string, std::string>> GetDevices();
    // Dial-up connections that are up: entry name and its handle (the
    // profile's name).
    std::vector<std::pair<std::string, std::string>> GetActiveConnections();
    // A new entry named Entry on the device, dialling PhoneNumber.
    void CreateEntry(const std::string& deviceName, const std::string& deviceType);
    // Opens the system's editor for the entry (does not wait for it).
    void EditEntry();
    void DeleteEntry();
    // Renames the entry; Entry becomes the new name.
    void RenameEntry(const std::string& newName);
    // UserName, Password and PhoneNumber from the entry.
    void LoadDialParams();

private:
    struct TRunResult;
    // Runs the client; raises ERasException when it is missing or does not end
    // in time. localeC: the output is parsed (untranslated words).
    TRunResult Run(const std::vector<std::string>& arguments, bool localeC,
                   std::chrono::milliseconds timeout);
    TRunResult Run(const std::vector<std::string>& arguments, bool localeC = true);
    // Raises ERasException with the client's message when the run failed.
    void Check(const TRunResult& result);
    void Fire(int state);
    const TRasEntryInfo* FindEntry(const std::vector<TRasEntryInfo>& entries) const;
    void StartDial(const TRasEntryInfo* info);
    void StopWorker();
    void RaiseDialError(const std::string& text);

    std::string entry_;
    std::string handle_;
    bool hungUp_ = false;
    bool dialledByMe_ = false;

    // The asynchronous dial.
    struct TDialJob {
        std::mutex mutex;
        std::vector<int> states;
        bool done = false;
        bool failed = false;
        std::string error;
        std::atomic<bool> cancel{false};
    };
    std::shared_ptr<TDialJob> job_;
    std::thread worker_;
    // Follows the device's state while the dial runs.
    std::thread poller_;
};
