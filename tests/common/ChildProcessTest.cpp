// Running helper programs: arguments as they stand, input, output, exit code,
// working folder, environment, the time bound and cancelling.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "TestFolder.h"
#include "common/ChildProcess.h"

namespace {

using namespace std::chrono_literals;

TEST(ChildProcess, ArgumentsReachTheProgramUnchanged) {
    // sh -c runs the script with "sh" as $0, so the strings after it become $1 and onwards. printf
    // ends each one with "|", so the trailing empty argument shows as the final "||". Quotes,
    // $(...) and * arrive unchanged.
    const std::vector<std::string> args{"-c",        "printf '%s|' \"$@\"", "sh", "a b",
                                        "\"q\" 'x'", "Имя; $(rm -rf x) *",  ""};
    auto r = RunChildProcess("sh", args);
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output, "a b|\"q\" 'x'|Имя; $(rm -rf x) *||");
}

TEST(ChildProcess, InputOutputErrorsExitCodeFolderAndEnvironment) {
    TTestFolder folder;
    TChildProcessOptions options;
    options.workingFolder = folder.Path();
    // 200000 bytes of 'x', plus "\n" and "end", come to the 200004 that wc -c prints.
    options.input = std::string(200000, 'x') + "\nend";
    options.environment = {{"MIRVAK_TEST_VALUE", "значение"}, {"PATH", "/usr/bin:/bin"}};
    auto r = RunChildProcess(
        "sh", {"-c", "wc -c; pwd; echo \"$MIRVAK_TEST_VALUE\"; echo oops >&2; exit 3"}, options);
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exitCode, 3);
    // Standard output and standard error come back separately. pwd shows the working folder that
    // was set.
    EXPECT_EQ(r.output, "200004\n" + folder.Path().string() + "\nзначение\n");
    EXPECT_EQ(r.errors, "oops\n");

    // A program that never reads its input is no failure.
    options.input = std::string(1 << 20, 'y');
    r = RunChildProcess("true", {}, options);
    EXPECT_EQ(r.exitCode, 0);
}

TEST(ChildProcess, MissingProgramsDoNotStart) {
    TTestFolder folder;
    WriteBytes(folder / "not-executable", "#!/bin/sh\n");
    for (std::string program :
         {std::string("mirvak-no-such-program"), (folder / "missing").string(),
          (folder / "not-executable").string(), folder.Path().string(), std::string()}) {
        SCOPED_TRACE(program);
        auto r = RunChildProcess(program, {});
        EXPECT_FALSE(r.started);
        EXPECT_EQ(r.startError, ENOENT);
    }
    TChildProcessOptions options;
    // A working folder that does not exist also prevents the start.
    options.workingFolder = folder / "no-folder";
    auto r = RunChildProcess("true", {}, options);
    EXPECT_FALSE(r.started);
    EXPECT_EQ(r.startError, ENOENT);
    EXPECT_FALSE(StartDetachedProcess("mirvak-no-such-program", {}));
}

TEST(ChildProcess, HangingProgramIsKilledWithWhatItStarted) {
    TTestFolder folder;
    TChildProcessOptions options;
    options.timeout = 300ms;
    auto start = std::chrono::steady_clock::now();
    // The grandchild keeps the output open; it is killed too.
    auto r = RunChildProcess("sh", {"-c", "sleep 30 & sleep 30; echo never"}, options);
    EXPECT_TRUE(r.started);
    EXPECT_TRUE(r.timedOut);
    EXPECT_EQ(r.exitCode, -1);
    // The ten-second bound, far under the 30-second sleeps, shows the run ended at the 300 ms
    // timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);

    std::atomic<bool> cancel{false};
    options.timeout = 60s;
    options.cancel = &cancel;
    // The flag is set from another thread after 200 ms. With a 60-second timeout, only cancelling
    // can end the run this early.
    std::thread canceller([&] {
        std::this_thread::sleep_for(200ms);
        cancel = true;
    });
    start = std::chrono::steady_clock::now();
    r = RunChildProcess("sleep", {"30"}, options);
    canceller.join();
    EXPECT_TRUE(r.cancelled);
    EXPECT_FALSE(r.timedOut);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

TEST(ChildProcess, DetachedProgramRunsOnItsOwn) {
    TTestFolder folder;
    const auto mark = folder / "mark";
    // Inside the -c script, "$0" is the first string after it, which is the mark path.
    ASSERT_TRUE(StartDetachedProcess("sh", {"-c", "echo done > \"$0\"", mark.string()}));
    // Polls for up to 500 times 10 ms, because the detached program finishes on its own schedule.
    for (int i = 0; i < 500 && ReadBytes(mark) != "done\n"; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(ReadBytes(mark), "done\n");
}

}  // namespace
