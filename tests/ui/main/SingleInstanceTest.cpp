// One running copy per data folder: the built program started twice on one
// demo folder, as two processes.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <map>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTest>

#include "store/Installation.h"
#include "tests/store/StoreTestSupport.h"
#include "ui/main/SingleInstance.h"

namespace {

const QString kProgram = QStringLiteral(MIRVAK_BINARY_DIR "/app/mirvak");

// Every file under the folder with its size and modification time.
std::map<std::string, std::pair<uintmax_t, std::filesystem::file_time_type>> Snapshot(
    const std::filesystem::path& folder) {
    std::map<std::string, std::pair<uintmax_t, std::filesystem::file_time_type>> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[entry.path().string()] = {entry.file_size(), entry.last_write_time()};
    return files;
}

void StartProgram(QProcess& process, const std::filesystem::path& folder) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.remove(QStringLiteral("MIRVAK_DATA_DIR"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(kProgram, {QStringLiteral("--data-dir"), QString::fromStdString(folder.string())});
    ASSERT_TRUE(process.waitForStarted(5000));
}

// True once a copy listens on the folder's socket.
bool Listening(const std::filesystem::path& folder, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        QLocalSocket socket;
        socket.connectToServer(InstanceServerName(folder));
        if (socket.waitForConnected(200)) return true;
        QTest::qWait(100);
    }
    return false;
}

void Stop(QProcess& process) {
    if (process.state() == QProcess::NotRunning) return;
    process.kill();
    process.waitForFinished(5000);
}

}  // namespace

TEST(SingleInstance, SecondStartRaisesTheFirstAndLeavesWithoutTouchingAFile) {
    if (!QFileInfo::exists(kProgram)) GTEST_SKIP() << "the program is not built";
    TStoreFolder folder;
    MakeInstallation(folder.Path(), DemoInstallation(100));

    QProcess first;
    StartProgram(first, folder.Path());
    ASSERT_TRUE(Listening(folder.Path(), 15000));
    // The first copy now waits in its first question; nothing more changes.
    QTest::qWait(300);
    const auto before = Snapshot(folder.Path());

    QProcess second;
    StartProgram(second, folder.Path());
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(Snapshot(folder.Path()), before);
    EXPECT_EQ(first.state(), QProcess::Running);

    // A killed copy leaves its socket behind; the next start still runs.
    first.kill();
    ASSERT_TRUE(first.waitForFinished(5000));
    QProcess third;
    StartProgram(third, folder.Path());
    EXPECT_FALSE(third.waitForFinished(1500));
    EXPECT_EQ(third.state(), QProcess::Running);
    EXPECT_TRUE(Listening(folder.Path(), 15000));
    Stop(third);
}

namespace {

// FindRunningCopy from another thread while this one serves the events.
bool AskFromAnotherThread(const QString& name) {
    auto answer = std::async(std::launch::async, [name] { return FindRunningCopy(name); });
    while (answer.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
        QCoreApplication::processEvents();
    return answer.get();
}

}  // namespace

TEST(SingleInstance, OnlyTheRightAnswerCountsAndRestoreFollowsIt) {
    TStoreFolder folder;
    const QString name = InstanceServerName(folder.Path());
    EXPECT_NE(InstanceServerName(folder.Path() / "other"), name);
    EXPECT_FALSE(AskFromAnotherThread(name));  // nobody listens

    {
        // A stranger listens on the name but answers something else.
        QLocalServer stranger;
        QLocalServer::removeServer(name);
        ASSERT_TRUE(stranger.listen(name));
        QObject::connect(&stranger, &QLocalServer::newConnection, [&] {
            QLocalSocket* socket = stranger.nextPendingConnection();
            QObject::connect(socket, &QLocalSocket::readyRead, [socket] {
                socket->readAll();
                socket->write("3445768\n");
            });
        });
        EXPECT_FALSE(AskFromAnotherThread(name));
    }

    TInstanceServer server;
    int restored = 0;
    server.OnRestore = [&] { ++restored; };
    ASSERT_TRUE(server.Listen(name));
    EXPECT_TRUE(AskFromAnotherThread(name));
    EXPECT_TRUE(QTest::qWaitFor([&] { return restored == 1; }, 3000));
}
