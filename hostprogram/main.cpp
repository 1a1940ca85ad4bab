// A small host: loads the upgrade-server plug-in from the build, shows its management page in
// a window until the window is closed (or SIGINT or SIGTERM), and shuts it down as the real
// host does. With --headless it runs without a screen, saves a picture of the page and ends.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <cstdlib>

#include "HostOptions.h"
#include "HostOutput.h"
#include "HostSession.h"
#include "QuitSignals.h"
#include "corvel/FileUtil.h"

namespace {

QStringList Arguments(int argc, char** argv) {
    QStringList listArguments;
    for (int iArgument = 0; iArgument < argc; ++iArgument) {
        listArguments << QString::fromLocal8Bit(argv[iArgument]);
    }
    return listArguments;
}

// Qt's own choice of platform needs a display unless one is named.
bool HasScreen() {
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// The headless run's end: the servers as they are now, and the picture.
void SavePictureAndQuit(CHostSession& session, const HostOptions& stOptions, int& iExitCode) {
    session.ListServers();
    if (session.GetWindow() != nullptr && session.GetWindow()->SavePicture(stOptions.strPicturePath)) {
        HostPrint("picture: " + QFileInfo(stOptions.strPicturePath).absoluteFilePath());
    } else {
        HostPrintError("tamber-host: cannot write the picture " + stOptions.strPicturePath);
        iExitCode = 1;
    }
    QCoreApplication::quit();
}

}  // namespace

int main(int argc, char** argv) {
    HostOptions stOptions;
    QString strError;
    if (!ParseHostOptions(Arguments(argc, argv), stOptions, strError)) {
        HostPrintError("tamber-host: " + strError);
        HostPrintError(HostUsage());
        return 2;
    }
    if (stOptions.bHelp) {
        HostPrint(HostUsage());
        return 0;
    }
    if (stOptions.bHeadless) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    } else if (!HasScreen()) {
        HostPrintError("tamber-host: no display to show the page on; --headless runs without one");
        return 2;
    }
    QApplication app(argc, argv);
    if (!stOptions.strDataDir.isEmpty()) {
        // Before anything of the host's libraries looks for the folder.
        QDir dataDir(stOptions.strDataDir);
        if (!dataDir.mkpath(".")) {
            HostPrintError("tamber-host: cannot make the data folder " + stOptions.strDataDir);
            return 2;
        }
        ::setenv(Corvel::FileUtil::kExeDirEnv, QFile::encodeName(dataDir.absolutePath() + "/").constData(), 1);
    }

    CQuitSignals quitSignals;
    QObject::connect(&quitSignals, &CQuitSignals::Quit, &app, &QCoreApplication::quit);

    CHostSession session(stOptions);
    if (!session.Start(strError)) {
        HostPrintError("tamber-host: " + strError);
        session.Stop();
        return 1;
    }
    int iExitCode = 0;
    if (stOptions.bHeadless) {
        QTimer::singleShot(stOptions.iPictureAfterMs, &app,
                           [&session, &stOptions, &iExitCode] { SavePictureAndQuit(session, stOptions, iExitCode); });
    }
    app.exec();
    session.Stop();
    return iExitCode;
}
