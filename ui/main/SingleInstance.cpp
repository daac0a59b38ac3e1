/*
 * Keeps one copy running per user and data folder through a local socket. A starting copy derives
 * the socket name, connects and sends the query line. Only when the exact answer comes back does
 * it send the restore line and report success. The running copy's server reads whole lines from
 * each connection, answers the query, calls OnRestore on the restore line, and drops connections
 * that pile up text without a newline.
 */
#include "ui/main/SingleInstance.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>

#include "ui/common/Guard.h"

namespace {

constexpr char kQuery[] = "1124\n";
constexpr char kRestore[] = "1125\n";
constexpr char kAnswer[] = "3445767";

QString UserName() {
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty()) user = qEnvironmentVariable("USERNAME");
    if (user.isEmpty()) user = QStringLiteral("user");
    return user;
}

}  // namespace

QString InstanceServerName(const std::filesystem::path& dataFolder) {
    // The folder goes in as a hash: socket names are short and may not hold "/".
    std::error_code ec;
    // weakly_canonical makes different spellings of the same folder hash alike; on an error the
    // path is hashed as given. Only 16 hex digits of the SHA-1 and 32 characters of the sanitised
    // user name are kept, so the name stays short.
    std::filesystem::path folder = std::filesystem::weakly_canonical(dataFolder, ec);
    if (ec) folder = dataFolder;
    const QByteArray hash = QCryptographicHash::hash(
        QByteArray::fromStdString(folder.string()), QCryptographicHash::Sha1);
    QString user = UserName();
    user.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")), QStringLiteral("_"));
    return QStringLiteral("mirvak-%1-%2").arg(user.left(32), QString::fromLatin1(hash.toHex().left(16)));
}

bool FindRunningCopy(const QString& name) {
    QLocalSocket socket;
    socket.connectToServer(name);
    // Each wait is bounded, so a dead or stale socket gives false instead of hanging. The reply is
    // read until a newline and given up past 64 bytes.
    if (!socket.waitForConnected(500)) return false;
    socket.write(kQuery);
    if (!socket.waitForBytesWritten(500)) return false;
    QByteArray reply;
    while (!reply.contains('\n')) {
        if (!socket.waitForReadyRead(1000)) return false;
        reply += socket.readAll();
        if (reply.size() > 64) return false;
    }
    if (reply.trimmed() != kAnswer) return false;
    socket.write(kRestore);
    socket.waitForBytesWritten(500);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(500);
    return true;
}

TInstanceServer::TInstanceServer(QObject* parent) : QObject(parent), server_(new QLocalServer(this)) {
    // UserAccessOption restricts the socket to the current user.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, [this] { RunGuarded([this] { Accept(); }); });
}

bool TInstanceServer::Listen(const QString& name) {
    // Removing first clears a leftover socket, which would otherwise make listen fail.
    QLocalServer::removeServer(name);
    return server_->listen(name);
}

void TInstanceServer::Accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            RunGuarded([&] {
                while (socket->canReadLine()) {
                    const QByteArray line = socket->readLine().trimmed();
                    if (line == "1124") {
                        socket->write(kAnswer);
                        socket->write("\n");
                        socket->flush();
                    } else if (line == "1125") {
                        if (OnRestore) OnRestore();
                    }
                }
                // A peer that sends endless text without a line break is cut off.
                if (socket->bytesAvailable() > 64) socket->abort();
            });
        });
    }
}
