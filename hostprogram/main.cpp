// A small host: loads the upgrade-server plug-in from the build, shows its management page in
// a window until the window is closed (or SIGINT or SIGTERM), and shuts it down as the real
// host does. With --devices it hands a device list to the servers and follows their updates;
// with --headless it runs without a screen, saves a picture of the page and ends.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <cstdlib>

#include "DataFolderLock.h"
#include "DeviceList.h"
#include "HostMessages.h"
#include "HostOptions.h"
#include "HostOutput.h"
#include "HostSession.h"
#include "QuitSignals.h"
#include "corvel/FileUtil.h"

namespace {

const int kExitFailed = 1;
const int kExitUsage = 2;
const int kExitNoKeyAgreement = 3;
// A signal's exit status, as a shell gives it.
const int kExitSignalBase = 128;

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

// The folder of the database and the log, made and handed to the host's libraries before any
// of them looks for it; false with the reason.
bool SetUpDataFolder(const HostOptions& stOptions, QString& strFolder, QString& strError) {
    if (stOptions.strDataDir.isEmpty()) {
        strFolder = QString::fromStdString(Corvel::FileUtil::GetCurExeDirUtf8());
        return true;
    }
    QDir dataDir(stOptions.strDataDir);
    if (!dataDir.mkpath(".")) {
        strError = "cannot make the data folder " + stOptions.strDataDir;
        return false;
    }
    strFolder = dataDir.absolutePath();
    ::setenv(Corvel::FileUtil::kExeDirEnv, QFile::encodeName(strFolder + "/").constData(), 1);
    return true;
}

// The headless run's end: the servers as they are now, and the picture.
void SavePictureAndQuit(CHostSession& session, const HostOptions& stOptions, int& iExitCode) {
    session.ListServers();
    if (session.GetWindow() != nullptr && session.GetWindow()->SavePicture(stOptions.strPicturePath)) {
        HostPrint("picture: " + QFileInfo(stOptions.strPicturePath).absoluteFilePath());
    } else {
        HostPrintError("tamber-host: cannot write the picture " + stOptions.strPicturePath);
        iExitCode = kExitFailed;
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
        return kExitUsage;
    }
    if (stOptions.bHelp) {
        HostPrint(HostUsage());
        return 0;
    }
    if (stOptions.bHeadless) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    } else if (!HasScreen()) {
        HostPrintError("tamber-host: no display to show the page on; --headless runs without one");
        return kExitUsage;
    }
    std::vector<orvanedesk::AddDeviceParam> vecDevices;
    if (!stOptions.strDevicesPath.isEmpty()) {
        if (!DeviceList::ReadFile(stOptions.strDevicesPath, vecDevices, strError)) {
            HostPrintError("tamber-host: " + strError);
            return kExitUsage;
        }
        HostPrint(QString("devices: %1 read from %2").arg(vecDevices.size()).arg(stOptions.strDevicesPath));
    }
    QString strDataFolder;
    if (!SetUpDataFolder(stOptions, strDataFolder, strError)) {
        HostPrintError("tamber-host: " + strError);
        return kExitUsage;
    }
    CDataFolderLock dataFolderLock;
    if (!dataFolderLock.Lock(strDataFolder, strError)) {
        HostPrintError("tamber-host: " + strError);
        return kExitFailed;
    }
    InstallHostMessageHandler();
    QApplication app(argc, argv);

    int iExitCode = 0;
    CQuitSignals quitSignals;
    QObject::connect(&quitSignals, &CQuitSignals::Quit, &app, [&iExitCode](int iSignal) {
        iExitCode = kExitSignalBase + iSignal;
        QCoreApplication::quit();
    });

    CHostSession session(stOptions, std::move(vecDevices));
    bool bHeadlessEnded = false;
    const auto endHeadlessRun = [&] {
        if (!bHeadlessEnded && iExitCode == 0) {
            bHeadlessEnded = true;
            SavePictureAndQuit(session, stOptions, iExitCode);
        }
    };
    if (stOptions.bHeadless) {
        // The run has shown all there is once the last update ordered is done.
        session.SetAllUpdatesFinishedHandler(
            [&app, endHeadlessRun] { QMetaObject::invokeMethod(&app, endHeadlessRun, Qt::QueuedConnection); });
    }
    if (!session.Start(strError)) {
        HostPrintError("tamber-host: " + strError);
        session.Stop();
        return kExitFailed;
    }
    if (stOptions.bHeadless) {
        QTimer::singleShot(stOptions.iPictureAfterMs, &app, endHeadlessRun);
    }
    app.exec();
    session.PrintSummary();
    if (bHeadlessEnded && !session.AnyKeyAgreed()) {
        HostPrintError(QString("tamber-host: no upgrade server reached a key agreement within %1 ms; the connection "
                               "lines above and the log in %2/log tell why")
                           .arg(stOptions.iPictureAfterMs)
                           .arg(strDataFolder));
        if (iExitCode == 0) {
            iExitCode = kExitNoKeyAgreement;
        }
    }
    session.Stop();
    return iExitCode;
}
