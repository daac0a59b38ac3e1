#pragma once
// One running copy per user and data folder. The running copy listens on a
// local socket named after the user and the data folder; a starting copy
// connects and sends the query "1124", which a running copy answers with
// "3445767", and then "1125", on which the running copy restores its window
// from the minimised state and brings it to the front.

#include <filesystem>
#include <functional>

#include <QObject>
#include <QString>

class QLocalServer;

// The socket name for this user and data folder.
QString InstanceServerName(const std::filesystem::path& dataFolder);

// True when a copy listening on name answered the query; it has then been
// asked to come to the front. Touches no file; waits at most about a second
// for a copy that does not answer.
bool FindRunningCopy(const QString& name);

// The listening side of the running copy.
class TInstanceServer : public QObject {
    Q_OBJECT
public:
    explicit TInstanceServer(QObject* parent = nullptr);
    // Listens on name; a socket left behind by a killed copy is removed
    // first. False when listening failed (the program runs on regardless).
    bool Listen(const QString& name);

    // Called on "1125".
    std::function<void()> OnRestore;

private:
    void Accept();
    QLocalServer* server_;
};
