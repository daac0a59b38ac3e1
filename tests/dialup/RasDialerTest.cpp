// The dial-up component against a stand-in for the network manager's client
// (fake_nmcli.sh) that records its runs and plays back answers.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "dialup/NewEntryInput.h"
#include "dialup/NmcliEntries.h"
#include "dialup/RasDialer.h"
#include "dialup/RasStateText.h"

namespace {

namespace fs = std::filesystem;

// The program handed to the dialer as NmcliProgram; it takes its answers from FAKE_NMCLI_DIR and
// appends each run to the log there, as Play and Runs expect.
const std::string kFake = std::string(MIRVAK_TEST_DATA) + "/../dialup/fake_nmcli.sh";

// One scripted reply: standard output, standard error, exit code, and the seconds the script
// sleeps.
struct TAnswer {
    TAnswer(std::string o = {}, std::string e = {}, int c = 0, double s = 0)
        : out(std::move(o)), err(std::move(e)), code(c), sleep(s) {}
    std::string out, err;
    int code;
    double sleep;
};

// One logged run: its arguments, the LC_ALL value the script saw, the contents of the secrets file
// passed to it, and that file's permission mode.
struct TRun {
    std::vector<std::string> args;
    std::string lcAll, passwd, mode;
};

// Keeps empty parts: an empty text gives one empty part, and a trailing separator gives an empty
// last part.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == separator)
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

class RasDialerTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device seed;
        folder_ = fs::temp_directory_path() / ("mirvak-dialup-" + std::to_string(seed()));
        fs::create_directories(folder_);
        ::setenv("FAKE_NMCLI_DIR", folder_.c_str(), 1);
        // Saved so TearDown can restore it after a test points it at a private runtime folder.
        if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) runtime_ = runtime;
        dialer_.NmcliProgram = kFake;
        // Records each state, its text, and the thread it was reported on; the asynchronous test
        // checks that thread.
        dialer_.OnStateChange = [this](TRasDialer&, int state, const std::string& text) {
            states_.push_back(state);
            texts_.push_back(text);
            threads_.push_back(std::this_thread::get_id());
        };
        // Starts every test with no scripted replies.
        Play();
    }
    void TearDown() override {
        fs::remove_all(folder_);
        if (runtime_)
            ::setenv("XDG_RUNTIME_DIR", runtime_->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
    }

    // Sets the answers (command words -> answers in turn).
    void Play(std::map<std::string, std::vector<TAnswer>> answers = {}) {
        // Old replies are removed so a case never sees the answers of the one before; the log is
        // kept, so Runs covers the whole test.
        for (const auto& entry : fs::directory_iterator(folder_))
            if (entry.path().filename() != "log") fs::remove(entry.path());
        for (const auto& [words, list] : answers) {
            // The command words become a file key with spaces as underscores, for example
            // connection_show_--active.
            std::string key = words;
            for (char& c : key)
                if (c == ' ') c = '_';
            // The count file gives the number of replies; reply i lives in the .out, .err, .code
            // and .sleep files numbered i and is given on successive runs in turn.
            std::ofstream(folder_ / (key + ".count")) << list.size();
            for (size_t i = 0; i < list.size(); ++i) {
                std::string base = key + "." + std::to_string(i);
                std::ofstream(folder_ / (base + ".out"), std::ios::binary) << list[i].out;
                std::ofstream(folder_ / (base + ".err"), std::ios::binary) << list[i].err;
                std::ofstream(folder_ / (base + ".code")) << list[i].code;
                std::ofstream(folder_ / (base + ".sleep")) << list[i].sleep;
            }
        }
    }

    std::vector<TRun> Runs() {
        std::ifstream in(folder_ / "log");
        std::vector<TRun> runs;
        std::string line;
        while (std::getline(in, line)) {
            // Fields are split by \x1e and the arguments by \x1f; resize(4) turns missing trailing
            // fields into empty strings.
            auto fields = Split(line, '\x1e');
            fields.resize(4);
            runs.push_back({Split(fields[0], '\x1f'), fields[1], fields[2], fields[3]});
        }
        return runs;
    }

    // The runs whose arguments contain the word.
    std::vector<TRun> RunsWith(const std::string& word) {
        std::vector<TRun> found;
        for (auto& r : Runs())
            for (const auto& a : r.args)
                if (a == word) {
                    found.push_back(r);
                    break;
                }
        return found;
    }

    fs::path folder_;
    std::optional<std::string> runtime_;
    // Error sink for filesystem calls whose failure the tests ignore.
    std::error_code ec_;
    TRasDialer dialer_;
    std::vector<int> states_;
    std::vector<std::string> texts_;
    std::vector<std::thread::id> threads_;
};

// The profile name as the dialer reports it, then as the listing prints it in nmcli's terse form,
// where a colon inside a field is escaped with a backslash.
const std::string kOddName = "Мой \"модем\" 'GSM':1";
const std::string kOddNameTerse = "Мой \"модем\" 'GSM'\\:1";

// Each line holds name, identifier and type. Only the dial-up types gsm, cdma, pppoe and bluetooth
// are kept; the ethernet and wireless lines, the line without fields, the line with an empty name
// and the line with five fields are dropped, as the expected list shows.
const std::string kEntries =
    "Wired connection 1:0a7c-1:802-3-ethernet\n"
    "МТС Internet:11-22:gsm\n"
    "Home WiFi:33:802-11-wireless\n" +
    kOddNameTerse +
    ":44:cdma\n"
    "dsl line:55:pppoe\n"
    "phone dun:66:bluetooth\n"
    "garbage without fields\n"
    ":77:gsm\n"
    "a:b:c:d:e\n";

TEST_F(RasDialerTest, ListsDialUpProfilesOnly) {
    Play({{"connection show", {{kEntries}}}});
    // The escaped colon comes back unescaped in kOddName.
    std::vector<std::string> expected{"МТС Internet", kOddName, "dsl line", "phone dun"};
    EXPECT_EQ(dialer_.GetEntries(), expected);
    auto runs = Runs();
    ASSERT_EQ(runs.size(), 1u);
    // Parsed output is asked for untranslated.
    EXPECT_EQ(runs[0].lcAll, "C");

    // TNmcliDialUpEntries wraps its own dialer; given the same program, it lists the same names.
    TNmcliDialUpEntries entries;
    entries.Dialer().NmcliProgram = kFake;
    EXPECT_EQ(entries.EntryNames(), expected);
}

TEST_F(RasDialerTest, EntryIndexIgnoresCaseAndUpperCasesEntry) {
    Play({{"connection show", {{kEntries}}}});
    // SetEntry trims the spaces, EntryIndex finds the profile ignoring Cyrillic case, and Entry
    // then reads upper-cased rather than in the profile's own spelling.
    dialer_.SetEntry("  мтс internet ");
    EXPECT_EQ(dialer_.EntryIndex(), 0);
    EXPECT_EQ(dialer_.Entry(), "МТС INTERNET");
    dialer_.SetEntry("missing");
    EXPECT_EQ(dialer_.EntryIndex(), -1);
}

TEST_F(RasDialerTest, WithoutClientOrNetworkManagerNothingIsListedAndDialFails) {
    struct Case {
        const char* what;
        std::string program;
        std::map<std::string, std::vector<TAnswer>> answers;
        std::string message;
    };
    // Three ways the client can fail: a missing program path, a name not found in PATH, and exit
    // code 8 with an error text. Each gives an empty list, no index and no connection, a Dial that
    // throws the open failure or the first stderr line, and a HangUp that does not throw.
    std::vector<Case> cases{
        {"no nmcli", (folder_ / "no-such-nmcli").string(), {}, "Error opening nmcli"},
        {"no nmcli in PATH", "mirvak-no-such-nmcli", {}, "Error opening nmcli"},
        {"NetworkManager not running",
         kFake,
         {{"connection show", {{"", "Error: NetworkManager is not running.\n", 8}}},
          {"connection show --active", {{"", "Error: NetworkManager is not running.\n", 8}}}},
         "Error: NetworkManager is not running."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Play(c.answers);
        // A fresh dialer for each case, so nothing done on dialer_ carries over.
        TRasDialer dialer;
        dialer.NmcliProgram = c.program;
        dialer.SetEntry("МТС Internet");
        EXPECT_TRUE(dialer.GetEntries().empty());
        EXPECT_EQ(dialer.EntryIndex(), -1);
        EXPECT_FALSE(dialer.Connected());
        try {
            dialer.Dial();
            ADD_FAILURE() << "dialled";
        } catch (const ERasException& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        EXPECT_NO_THROW(dialer.HangUp());
    }
}

TEST_F(RasDialerTest, DialsWithPasswordInPrivateFileAndHangsUp) {
    // The two active listings are given in turn, and only the second shows the profile activated.
    Play({{"connection show", {{kEntries}}},
          {"connection show --active",
           {{"Wired connection 1:802-3-ethernet:activated\n"},
            {"Wired connection 1:802-3-ethernet:activated\n" + kOddNameTerse +
             ":cdma:activated\n"}}},
          {"connection show id", {{"cdma.username:user\ncdma.number:#777\n"}}},
          {"connection up", {{"Connection successfully activated (D-Bus active path: /x/1)\n"}}}});
    // Spaces, both kinds of quotes, a backslash, a colon and Cyrillic: the password must reach the
    // secrets file byte for byte.
    const std::string password = "pa ss \"'\\:секрет";
    fs::create_directories(folder_ / "runtime", ec_);
    ::setenv("XDG_RUNTIME_DIR", (folder_ / "runtime").c_str(), 1);
    dialer_.SetEntry(kOddName);
    dialer_.UserName = "user";
    dialer_.Password = password;
    dialer_.Domain = "ignored";
    dialer_.Dial();
    // Only ConnectDevice and then Connected are reported.
    EXPECT_EQ(states_, (std::vector<int>{RASCS_ConnectDevice, RASCS_Connected}));
    EXPECT_EQ(texts_.back(), "Соединение установлено");

    auto ups = RunsWith("up");
    ASSERT_EQ(ups.size(), 1u);
    const auto& args = ups[0].args;
    // The first two arguments carry the wait option; the command follows, then passwd-file and the
    // path of the secrets file.
    ASSERT_GE(args.size(), 8u);
    EXPECT_EQ(std::vector<std::string>(args.begin() + 2, args.begin() + 6),
              (std::vector<std::string>{"connection", "up", "id", kOddName}));
    EXPECT_EQ(args[6], "passwd-file");
    // The file holds the type-prefixed password setting and a literal backslash-n, and mode 600
    // means only its owner may read or write it.
    EXPECT_EQ(ups[0].passwd, "cdma.password:" + password + "\\n");
    EXPECT_EQ(ups[0].mode, "600");
    EXPECT_EQ(fs::path(args[7]).parent_path(), folder_ / "runtime");
    EXPECT_FALSE(fs::exists(args[7])) << "the secrets file is removed";
    for (const auto& run : Runs())
        for (const auto& a : run.args) EXPECT_EQ(a.find("секрет"), std::string::npos);
    // The stored user name is the one given: no change to the entry.
    EXPECT_TRUE(RunsWith("modify").empty());

    EXPECT_TRUE(dialer_.Connected());
    states_.clear();
    dialer_.HangUp();
    // Hanging up reports Disconnected and brings the profile down by its listed name.
    EXPECT_EQ(states_, (std::vector<int>{RASCS_Disconnected}));
    EXPECT_EQ(texts_.back(), "Отключение соединения");
    auto downs = RunsWith("down");
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].args.back(), kOddName);
    EXPECT_FALSE(dialer_.Connected());
}

TEST_F(RasDialerTest, StatesOnTheWayComeFromTheDevice) {
    // connection up sleeps 3 s while device status is polled every 100 ms. Only the ttyUSB0 line
    // of this profile counts: prepare gives OpenPort, need authentication gives Authenticate, and
    // getting IP configuration gives Authenticated; the repeated prepare is reported once, and
    // other devices and garbage lines are skipped.
    Play({{"connection show", {{kEntries}}},
          {"connection up", {{"ok\n", "", 0, 3}}},
          {"device status",
           {{"eth0:connected:Wired connection 1\nttyUSB0:connecting (prepare):МТС Internet\n"},
            {"ttyUSB0:connecting (prepare):МТС Internet\n"},
            {"garbage\nttyUSB0:connecting (need authentication):МТС Internet\n"},
            {"eth0:connecting (configuring):Wired connection 1\n"
             "ttyUSB0:connecting (getting IP configuration):МТС Internet\n"},
            {"ttyUSB0:connected:МТС Internet\n"}}}});
    dialer_.SetEntry("МТС Internet");
    dialer_.UserName = "u";
    dialer_.PollInterval = std::chrono::milliseconds(100);
    dialer_.Dial();
    EXPECT_EQ(states_, (std::vector<int>{RASCS_ConnectDevice, RASCS_OpenPort, RASCS_Authenticate,
                                         RASCS_Authenticated, RASCS_Connected}));
    EXPECT_EQ(texts_[2], "Авторизация пользователя");
    // Device polls also run with LC_ALL=C, because their state words are parsed.
    for (const auto& run : RunsWith("status")) EXPECT_EQ(run.lcAll, "C");
}

TEST_F(RasDialerTest, GivenUserNameAndNumberReplaceTheEntrys) {
    // The stored user name and number differ from the given ones, so one modify run sets both;
    // Password is empty, so no passwd-file is passed.
    Play({{"connection show", {{kEntries}}},
          {"connection show id", {{"gsm.username:old\ngsm.number:*99#\n"}}}});
    dialer_.SetEntry("МТС Internet");
    dialer_.UserName = "new user";
    dialer_.PhoneNumber = "*99***1#";
    dialer_.Dial();
    auto modifies = RunsWith("modify");
    ASSERT_EQ(modifies.size(), 1u);
    EXPECT_EQ(modifies[0].args,
              (std::vector<std::string>{"connection", "modify", "id", "МТС Internet",
                                        "gsm.username", "new user", "gsm.number", "*99***1#"}));
    // No password given: the entry's stored secret is used.
    EXPECT_TRUE(RunsWith("passwd-file").empty());
}

TEST_F(RasDialerTest, BlankUserNameTakesTheEntrysDialParameters) {
    // A blank user name makes Dial read the profile with -s, which shows its secrets, and fill
    // UserName, Password and PhoneNumber from it, undoing the terse escapes \: and \\.
    Play({{"connection show", {{kEntries}}},
          {"connection show id",
           {{"gsm.username:john\ngsm.password:pa\\:ss\\\\x\ngsm.number:*99#\n"}}}});
    dialer_.SetEntry("мтс internet");
    dialer_.UserName = "  ";
    dialer_.Dial();
    EXPECT_EQ(dialer_.UserName, "john");
    EXPECT_EQ(dialer_.Password, "pa:ss\\x");
    EXPECT_EQ(dialer_.PhoneNumber, "*99#");
    auto shows = RunsWith("id");
    ASSERT_FALSE(shows.empty());
    EXPECT_EQ(shows[0].args[0], "-s");
    auto ups = RunsWith("up");
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_EQ(ups[0].args[5], "МТС Internet") << "the profile's own spelling is dialled";
    // The password read from the profile is passed again through the secrets file.
    EXPECT_EQ(ups[0].passwd, "gsm.password:pa:ss\\x\\n");
}

TEST_F(RasDialerTest, FailedDialRaisesTheSystemsTextAfterTheStatesAndHangsUp) {
    struct Case {
        const char* what;
        TAnswer up;
        std::string message;
    };
    // Each failure throws the first stderr line without its newline, dropping the Hint line, or
    // 'nmcli: exit code N' when stderr is empty. Disconnected is reported first, and one down run
    // is made.
    std::vector<Case> cases{
        {"wrong password",
         {"", "Error: Connection activation failed: Secrets were required, but not provided\n", 4},
         "Error: Connection activation failed: Secrets were required, but not provided"},
        {"busy line",
         {"", "Error: Connection activation failed: The line is busy\nHint: use 'journalctl'\n", 4},
         "Error: Connection activation failed: The line is busy"},
        {"no carrier",
         {"", "Error: Connection activation failed: No carrier could be established\n", 4},
         "Error: Connection activation failed: No carrier could be established"},
        {"unknown profile",
         {"", "Error: unknown connection 'x'.\n", 10},
         "Error: unknown connection 'x'."},
        {"silent failure", {"", "", 3}, "nmcli: exit code 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The log is cleared for each case, so the run counts below cover this case alone.
        fs::remove(folder_ / "log");
        Play({{"connection show", {{kEntries}}}, {"connection up", {c.up}}});
        states_.clear();
        dialer_.SetEntry("dsl line");
        dialer_.UserName = "u";
        dialer_.Password = "p";
        try {
            dialer_.Dial();
            ADD_FAILURE() << "dialled";
        } catch (const ERasException& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        EXPECT_EQ(states_, (std::vector<int>{RASCS_ConnectDevice, RASCS_Disconnected}));
        EXPECT_EQ(RunsWith("down").size(), 1u);
        EXPECT_FALSE(dialer_.Connected());
        auto ups = RunsWith("up");
        ASSERT_EQ(ups.size(), 1u);
        // A pppoe profile gets the pppoe.password setting, so the prefix follows the profile's
        // type.
        EXPECT_EQ(ups[0].passwd, "pppoe.password:p\\n");
    }
}

TEST_F(RasDialerTest, ConnectionAlreadyUpIsReusedAndLeftUp) {
    // phone dun, a dial-up profile, is already activated, so with UseEstablished left on, Dial
    // reuses it: no up run, no states, Connected true, and HangUp leaves that connection up. The
    // activating dsl line and the wired connection do not count.
    Play({{"connection show", {{kEntries}}},
          {"connection show --active",
           {{"Wired connection 1:802-3-ethernet:activated\n"
             "phone dun:bluetooth:activated\n"
             "dsl line:pppoe:activating\n"}}}});
    dialer_.SetEntry("МТС Internet");
    dialer_.UserName = "u";
    dialer_.Dial();
    EXPECT_TRUE(RunsWith("up").empty());
    EXPECT_TRUE(dialer_.Connected());
    dialer_.HangUp();
    EXPECT_TRUE(RunsWith("down").empty());
    EXPECT_TRUE(states_.empty());

    // Without reuse the entry itself is dialled; its own connection, when up,
    // is always taken.
    dialer_.UseEstablished = false;
    // With reuse off, the chosen entry is dialled even though phone dun is up.
    dialer_.Dial();
    EXPECT_EQ(RunsWith("up").size(), 1u);
    dialer_.HangUp();
    dialer_.SetEntry("PHONE DUN");
    // The entry is now the active profile itself, named in another case, so no second up run is
    // made; across both dials the log shows one up and one down.
    dialer_.Dial();
    EXPECT_EQ(RunsWith("up").size(), 1u);
    dialer_.HangUp();
    EXPECT_EQ(RunsWith("down").size(), 1u);
}

TEST_F(RasDialerTest, GarbageFromTheClientIsIgnored) {
    // Control bytes, lines of colons and backslashes give empty lists, and a Dial of an unlisted
    // entry still does not throw.
    Play({{"connection show", {{"\x01\x02 garbage\n::::\n\\\\\\\n"}}},
          {"connection show --active", {{"garbage\nno colons at all\n:::\n"}}},
          {"device status", {{"zzz\n"}}}});
    EXPECT_TRUE(dialer_.GetEntries().empty());
    EXPECT_TRUE(dialer_.GetActiveConnections().empty());
    EXPECT_TRUE(dialer_.GetDevices().empty());
    dialer_.SetEntry("x");
    dialer_.UserName = "u";
    EXPECT_NO_THROW(dialer_.Dial());
}

TEST_F(RasDialerTest, HangingClientIsKilledAfterTheBound) {
    // up sleeps 30 s, but DialTimeout is 500 ms: the client is stopped and the Russian timeout
    // text is raised well within the 10 s bound.
    Play({{"connection show", {{kEntries}}}, {"connection up", {{"", "", 0, 30}}}});
    dialer_.SetEntry("dsl line");
    dialer_.UserName = "u";
    dialer_.DialTimeout = std::chrono::milliseconds(500);
    auto start = std::chrono::steady_clock::now();
    try {
        dialer_.Dial();
        ADD_FAILURE() << "dialled";
    } catch (const ERasException& e) {
        EXPECT_EQ(std::string(e.what()), "Время ожидания соединения истекло");
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    auto ups = RunsWith("up");
    ASSERT_EQ(ups.size(), 1u);
    // The 500 ms bound is passed to --wait as 1.
    EXPECT_EQ(ups[0].args[1], "1") << "--wait in whole seconds";

    // A listing that hangs gives no entries; a dial fails.
    Play({{"connection show", {{"", "", 0, 30}}}, {"connection show --active", {{"", "", 0, 30}}}});
    // Listing commands are bounded by CommandTimeout instead; at 300 ms a hanging listing gives no
    // entries, and Dial throws.
    dialer_.CommandTimeout = std::chrono::milliseconds(300);
    EXPECT_TRUE(dialer_.GetEntries().empty());
    EXPECT_THROW(dialer_.Dial(), ERasException);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
}

TEST_F(RasDialerTest, HangUpDuringDialStopsAtOnce) {
    Play({{"connection show", {{kEntries}}}, {"connection up", {{"", "", 0, 30}}}});
    dialer_.SetEntry("dsl line");
    dialer_.UserName = "u";
    // Cancel is modelled by calling HangUp from inside the state callback while up still sleeps.
    // Dial must then return quickly without throwing, having reported Disconnected and made one
    // down run.
    dialer_.OnStateChange = [this](TRasDialer& sender, int state, const std::string&) {
        states_.push_back(state);
        if (state == RASCS_ConnectDevice) sender.HangUp();  // Cancel pressed
    };
    auto start = std::chrono::steady_clock::now();
    EXPECT_NO_THROW(dialer_.Dial());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(states_, (std::vector<int>{RASCS_ConnectDevice, RASCS_Disconnected}));
    EXPECT_EQ(RunsWith("down").size(), 1u);
    EXPECT_FALSE(dialer_.Connected());
}

TEST_F(RasDialerTest, AsynchronousDialReportsOnTheCallersThread) {
    Play({{"connection show", {{kEntries}}},
          {"connection show --active", {{""}, {"dsl line:pppoe:activated\n"}}},
          {"connection up", {{"ok\n", "", 0, 0.3}}}});
    dialer_.SetEntry("dsl line");
    dialer_.UserName = "u";
    // With Sync off, Dial returns at once and states are queued; DeliverStateChanges hands them to
    // the callback on the calling thread and returns true while it is still polled for more.
    dialer_.Sync = false;
    auto start = std::chrono::steady_clock::now();
    dialer_.Dial();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3000));
    while (dialer_.DeliverStateChanges())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(states_, (std::vector<int>{RASCS_ConnectDevice, RASCS_Connected}));
    for (auto id : threads_) EXPECT_EQ(id, std::this_thread::get_id());
    EXPECT_TRUE(dialer_.Connected());
    dialer_.HangUp();
    auto downs = RunsWith("down");
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].args[1], "0") << "an asynchronous hang-up does not wait";

    // A failing asynchronous dial raises from the delivery.
    Play({{"connection show", {{kEntries}}}, {"connection up", {{"", "Error: busy\n", 4, 0.1}}}});
    // The failure is held until delivery, and DeliverStateChanges then throws it.
    dialer_.Dial();
    try {
        while (dialer_.DeliverStateChanges())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ADD_FAILURE() << "no error";
    } catch (const ERasException& e) {
        EXPECT_EQ(std::string(e.what()), "Error: busy");
    }
}

TEST_F(RasDialerTest, DestroyingDuringAsynchronousDialKillsTheClient) {
    Play({{"connection show", {{kEntries}}}, {"connection up", {{"", "", 0, 30}}}});
    auto start = std::chrono::steady_clock::now();
    {
        TRasDialer dialer;
        dialer.NmcliProgram = kFake;
        dialer.SetEntry("dsl line");
        dialer.UserName = "u";
        dialer.Password = "p";
        dialer.Sync = false;
        // Leaving the scope destroys the dialer while up sleeps 30 s; the destructor must stop the
        // client, remove the secrets file, and return well inside the 10 s bound.
        dialer.Dial();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    auto ups = RunsWith("up");
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_FALSE(fs::exists(ups[0].args[7])) << "the secrets file is removed";
}

TEST_F(RasDialerTest, CreatesRenamesAndDeletesEntries) {
    // GetDevices keeps the gsm and cdma devices in listing order and drops ethernet and wifi here.
    Play({{"connection show", {{kEntries}}},
          {"device status", {{"eth0:ethernet\nttyUSB0:gsm\ncdc-wdm0:cdma\nwlan0:wifi\n"}}}});
    EXPECT_EQ(dialer_.GetDevices(), (std::vector<std::pair<std::string, std::string>>{
                                        {"ttyUSB0", "gsm"}, {"cdc-wdm0", "cdma"}}));

    dialer_.SetEntry("Новый \"модем\" 'x'");
    dialer_.PhoneNumber = " *99# ";
    // Device and phone are trimmed, the quoted name goes as one argument, and the new profile gets
    // autoconnect off.
    dialer_.CreateEntry(" ttyUSB0 ", "gsm");
    auto adds = RunsWith("add");
    ASSERT_EQ(adds.size(), 1u);
    EXPECT_EQ(adds[0].args,
              (std::vector<std::string>{"connection", "add", "type", "gsm", "con-name",
                                        "Новый \"модем\" 'x'", "ifname", "ttyUSB0", "gsm.number",
                                        "*99#", "connection.autoconnect", "no"}));
    dialer_.CreateEntry("cdc-wdm0", "cdma");
    EXPECT_EQ(RunsWith("add").back().args[3], "cdma");

    // The trimmed new name replaces connection.id of the old one and becomes Entry.
    dialer_.RenameEntry("  Другое имя ");
    EXPECT_EQ(dialer_.Entry(), "Другое имя");
    EXPECT_EQ(RunsWith("modify").back().args,
              (std::vector<std::string>{"connection", "modify", "id", "Новый \"модем\" 'x'",
                                        "connection.id", "Другое имя"}));
    dialer_.DeleteEntry();
    EXPECT_EQ(RunsWith("delete").back().args,
              (std::vector<std::string>{"connection", "delete", "id", "Другое имя"}));
}

// A blank device, type, phone or name each has its own message, and so does a name that matches an
// existing profile ignoring case; no add run is made for any of them.
TEST_F(RasDialerTest, CreateEntryRefusesIncompleteInput) {
    Play({{"connection show", {{kEntries}}}});
    struct Case {
        std::string device, type, phone, entry, message;
    };
    std::vector<Case> cases{
        {" ", "gsm", "1", "n", "Наименование модема не задано"},
        {"ttyUSB0", " ", "1", "n", "Тип модема не задан"},
        {"ttyUSB0", "gsm", " ", "n", "Телефон не задан"},
        {"ttyUSB0", "gsm", "1", " ", "Не задано наименование"},
        {"ttyUSB0", "gsm", "1", "мтс INTERNET", "Соединение с таким именем уже существует"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        dialer_.SetEntry(c.entry);
        dialer_.PhoneNumber = c.phone;
        try {
            dialer_.CreateEntry(c.device, c.type);
            ADD_FAILURE() << "created";
        } catch (const ERasException& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    EXPECT_TRUE(RunsWith("add").empty());
}

// Entry commands throw ERasException with the client's first stderr line. A failed rename keeps
// the old Entry, and EditEntry fails both for x, which is not listed, and for a missing editor
// program.
TEST_F(RasDialerTest, FailuresOfEntryCommandsCarryTheClientsText) {
    Play(
        {{"connection show", {{kEntries}}},
         {"connection delete", {{"", "Error: unknown connection 'x'.\n", 10}}},
         {"connection modify", {{"", "Error: failed to modify connection.id: not allowed\n", 2}}}});
    dialer_.SetEntry("x");
    EXPECT_THROW(
        {
            try {
                dialer_.DeleteEntry();
            } catch (const ERasException& e) {
                EXPECT_EQ(std::string(e.what()), "Error: unknown connection 'x'.");
                throw;
            }
        },
        ERasException);
    EXPECT_THROW(dialer_.RenameEntry("y"), ERasException);
    EXPECT_EQ(dialer_.Entry(), "x") << "a failed rename keeps the name";
    EXPECT_THROW(dialer_.EditEntry(), ERasException);
    dialer_.SetEntry("dsl line");
    dialer_.EditorProgram = (folder_ / "no-editor").string();
    EXPECT_THROW(dialer_.EditEntry(), ERasException);
}

TEST_F(RasDialerTest, NewEntryWindowsDecisions) {
    const TRasDevices none, devices{{"rfcomm0", "bt"}, {"ttyUSB1", "gsm"}, {"ttyUSB0", "gsm"}};
    // -1 with no devices, the first gsm device (index 1), Modem chosen over x25, and index 0 when
    // only isdn is there.
    EXPECT_EQ(DefaultDevice(none), -1);
    EXPECT_EQ(DefaultDevice(devices), 1);
    EXPECT_EQ(DefaultDevice({{"a", "x25"}, {"b", "Modem"}}), 1);
    EXPECT_EQ(DefaultDevice({{"a", "isdn"}}), 0);

    struct Case {
        TNewEntryInput input;
        const TRasDevices* devices;
        std::string error;
    };
    // The input holds name, device index and phone. An index outside the device list counts as no
    // modem, and so does any index when there are no devices; an empty message means the input is
    // complete.
    std::vector<Case> cases{
        {{"  ", 1, "1"}, &devices, "Не задано наименование"},
        {{"n", -1, "1"}, &devices, "Не задан модем"},
        {{"n", 3, "1"}, &devices, "Не задан модем"},
        {{"n", 0, "1"}, &none, "Не задан модем"},
        {{"n", 1, " "}, &devices, "Не задан телефон"},
        {{"n", 1, "1"}, &devices, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(NewEntryInputError(c.input, *c.devices), c.error);

    Play({{"connection show", {{kEntries}}}});
    // Bad input throws before any add run. Good input trims the name, sets Entry and PhoneNumber,
    // and creates on the chosen device, index 2 being ttyUSB0.
    EXPECT_THROW(CreateEntryFrom(dialer_, {"n", -1, "1"}, devices), ERasException);
    EXPECT_TRUE(RunsWith("add").empty());
    CreateEntryFrom(dialer_, {" Новое ", 2, "*99#"}, devices);
    EXPECT_EQ(dialer_.Entry(), "Новое");
    EXPECT_EQ(dialer_.PhoneNumber, "*99#");
    auto adds = RunsWith("add");
    ASSERT_EQ(adds.size(), 1u);
    EXPECT_EQ(adds[0].args[5], "Новое");
    EXPECT_EQ(adds[0].args[7], "ttyUSB0");
}

// Numbers just past the known ranges (22, 4100, 8194) and negative ones give empty text. The
// NetworkManager activation and device states map to RASCS values, with -1 for the words that have
// none.
TEST(RasStateTextTest, TextsAndNetworkManagerStates) {
    EXPECT_EQ(RasStateText(0), "Открывается порт");
    EXPECT_EQ(RasStateText(15), "Подкотовка к коллбэку");
    EXPECT_EQ(RasStateText(4099), "Срок действия пароля истек");
    EXPECT_EQ(RasStateText(8193), "Отключение соединения");
    for (int state : {22, -1, 4100, 8194}) EXPECT_EQ(RasStateText(state), "") << state;
    EXPECT_EQ(NmActivationToRasState("activating"), RASCS_ConnectDevice);
    EXPECT_EQ(NmActivationToRasState("activated"), RASCS_Connected);
    EXPECT_EQ(NmActivationToRasState("deactivated"), RASCS_Disconnected);
    EXPECT_EQ(NmActivationToRasState("unknown"), -1);
    EXPECT_EQ(NmDeviceToRasState("connecting (need authentication)"), RASCS_Authenticate);
    EXPECT_EQ(NmDeviceToRasState("connected"), RASCS_Connected);
    EXPECT_EQ(NmDeviceToRasState("disconnected"), -1);
}

}  // namespace
