// The program's run: one running copy per user and data folder, then the
// data module and the main window, the event loop, and the data module's
// orderly end when the window has closed.
#include "ui/main/ProgramRun.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include <QApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QStringList>
#include <QTranslator>

#include "common/MessageBox.h"
#include "common/UserInterfacePort.h"
#include "dialup/NmcliEntries.h"
#include "exchange/SentOrderNote.h"
#include "store/DModule.h"
#include "store/StartUp.h"
#include "ui/common/Guard.h"
#include "ui/common/HintPause.h"
#include "ui/common/QtMissingTexts.h"
#include "ui/common/QtShell.h"
#include "ui/common/QtUserInterface.h"
#include "ui/main/MainForm.h"
#include "ui/main/ScreenshotMode.h"
#include "ui/main/SingleInstance.h"

namespace {

struct TCommandLine {
    std::string dataDir;  // --data-dir DIR (or --data-dir=DIR)
    QString screenshot;   // --screenshot FILE: take pictures at start and end
    QStringList rest;     // the switches the window reads ("GetPrice")
};

TCommandLine ReadCommandLine(const QStringList& arguments) {
    TCommandLine line;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--data-dir") && i + 1 < arguments.size())
            line.dataDir = arguments[++i].toStdString();
        else if (argument.startsWith(QLatin1String("--data-dir=")))
            line.dataDir = argument.mid(11).toStdString();
        else if (argument == QLatin1String("--screenshot") && i + 1 < arguments.size())
            line.screenshot = arguments[++i];
        else
            line.rest << argument;
    }
    return line;
}

// The program speaks Russian whatever the system's language; Qt's own
// windows (file dialogs, the print dialog, the text boxes' menus) follow it
// when the system has Qt's translations (Debian: qt6-translations-l10n).
void InstallQtTexts(QApplication& app) {
    static QTranslator* translator = nullptr;
    if (translator) return;
    translator = new QTranslator(&app);
    if (translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    // Last installed, first asked: it answers only what Qt's lacks.
    QCoreApplication::installTranslator(new TQtMissingTexts(&app));
}

}  // namespace

int RunProgram(QApplication& app, const QStringList& arguments, const TProgramHooks& hooks) {
    const TCommandLine line = ReadCommandLine(arguments);
    const std::filesystem::path programFile = QApplication::applicationFilePath().toStdString();
    const std::filesystem::path dataFolder = ResolveDataFolder(programFile, line.dataDir);

    // A second start only brings the running copy forward.
    const QString instanceName = InstanceServerName(dataFolder);
    if (FindRunningCopy(instanceName)) return 0;

    QApplication::setApplicationName(QStringLiteral("mirvak"));
    ShowHintsWithoutPause();
    InstallQtTexts(app);
    TQtUserInterface userInterface;
    TUserInterfaceScope userInterfaceScope(userInterface);
    TQtShell shell;
    SetShell(&shell);
    ProgramVersionString();
    AllUsersFolder();

    // Only the folder the program chose for itself is made on first start;
    // a folder named on the command line must hold an installation.
    const bool chosenByUser = !line.dataDir.empty() || !qEnvironmentVariableIsEmpty("MIRVAK_DATA_DIR");
    if (!chosenByUser && !RunGuarded([&] { InstallWhenMissing(dataFolder); })) return 1;
    std::error_code ec;
    if (!std::filesystem::is_directory(dataFolder, ec)) {
        ShowErrorBox("Папка данных не найдена: " + dataFolder.string());
        return 1;
    }

    int code = 1;
    RunGuarded([&] {
        // The system's dial-up entries: NetworkManager's profiles (none
        // without it).
        TNmcliDialUpEntries dialUp;
        TDM dm(dataFolder);
        dm.SetDialUp(&dialUp);
        TMainForm::TOptions options;
        options.arguments = line.rest;
        options.dialUp = &dialUp.Dialer();
        options.programName = QFileInfo(QApplication::applicationFilePath()).completeBaseName().toStdString();
        TMainForm window(dm, options);
        userInterface.SetOwner(&window);
        if (dm.StartFailed()) {
            userInterface.SetOwner(nullptr);
            return;
        }
        // An order whose package reached the server before the last run
        // ended midway is finished now, before anyone can open it again.
        RunGuarded([&] { FinishSentOrders(dm); });
        TInstanceServer server;
        server.OnRestore = [&window] { window.RestoreFromSecondStart(); };
        server.Listen(instanceName);
        if (!line.screenshot.isEmpty()) StartScreenshotMode(window, line.screenshot);
        window.show();
        if (hooks.onShown) hooks.onShown(window, dm);
        code = app.exec();
        userInterface.SetOwner(nullptr);
    });
    SetShell(nullptr);
    return code;
}
