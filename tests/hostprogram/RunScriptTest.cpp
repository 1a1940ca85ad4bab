// scripts/run.sh as a person runs it, on the build these tests belong to (without building
// it again).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <arpa/inet.h>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

#include "HostTestSupport.h"
#include "ProgramRun.h"
#include "corvel/FileUtil.h"

namespace {

using TamberTest::CProgramRun;

bool SomethingListensOn(uint16_t usPort) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(usPort);
    const bool bConnected = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    return bConnected;
}

class RunScriptTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TamberTest::EnsureCoreApplication(); }
    void TearDown() override {
        // With an error code remove_all does not throw, so one folder that cannot be removed does
        // not keep the others from being tried. A folder that was never made is no error.
        std::error_code error;
        std::filesystem::remove_all(m_strScratch.toStdString(), error);
        for (const QString& strRun : m_listRuns) {
            std::filesystem::remove_all(strRun.toStdString(), error);
        }
    }

    // No display, no runtime folder, the log written to its file only: as on a fresh machine.
    QProcessEnvironment Environment(const QString& strBuildDir) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* pszName : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "CORVEL_LOG_OFF",
                                    "CORVEL_LOG_STDERR"}) {
            environment.remove(pszName);
        }
        // The script takes its build from this folder and, with the next variable, does not build
        // it first. A test can therefore name a folder that does not exist and see that it stays
        // that way.
        environment.insert("TAMBER_BUILD_DIR", strBuildDir);
        environment.insert("TAMBER_RUN_NO_BUILD", "1");
        return environment;
    }

    // The run's folder, as the script names it; removed after the test.
    QString RunFolder(const CProgramRun& run) {
        const QRegularExpression named("^run: this run's files are in (.+)$");
        // Without a matching line value(0) is an empty string and so is the capture. Only a folder
        // that was really named goes on the list, because TearDown deletes whatever is on it.
        const QString strRun = named.match(run.Lines().filter(named).value(0)).captured(1);
        if (!strRun.isEmpty()) {
            m_listRuns << strRun;
        }
        return strRun;
    }

    // Beside the test executable. The folder is not made here: a test that needs it creates it
    // first.
    const QString m_strScratch = QString::fromStdString(Corvel::FileUtil::GetCurExeDirUtf8()) + "run-script";
    QStringList m_listRuns;
};

// Before anything starts: no build, no server, no run folder.
TEST_F(RunScriptTest, HelpAndAMissingValueAreToldBeforeAnythingStarts) {
    struct Case {
        QStringList listArguments;
        int iExitCode;
        const char* pszText;  // on standard output for 0, else on standard error
    };
    // A value is missing when the arguments end, when nothing follows the "=", or when the next
    // argument is itself an option. So "--devices --help" is an error with status 2 and not a call
    // for help, while "--port 4000 --help" has its value and reaches the help.
    const Case cases[] = {
        {{"--help"}, 0, "usage: scripts/run.sh [tamber-host options]"},
        {{"-h"}, 0, "usage: scripts/run.sh [tamber-host options]"},
        {{"--port", "4000", "--help"}, 0, "usage: scripts/run.sh"},
        {{"--port"}, 2, "run: --port needs a value (scripts/run.sh --help)"},
        {{"--headless", "--picture"}, 2, "run: --picture needs a value"},
        {{"--data-dir", "--headless"}, 2, "run: --data-dir needs a value"},
        {{"--after="}, 2, "run: --after needs a value"},
        {{"--devices", "--help"}, 2, "run: --devices needs a value"},
    };
    const QString strBuild = m_strScratch + "/build";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listArguments.join(' ').toStdString());
        CProgramRun run("bash", QStringList{TAMBER_RUN_SCRIPT} + c.listArguments, Environment(strBuild));
        EXPECT_EQ(run.Finish(), c.iExitCode) << run.Error().toStdString();
        const QString strOutput = c.iExitCode == 0 ? run.Output() : run.Error();
        EXPECT_TRUE(strOutput.contains(c.pszText)) << strOutput.toStdString();
        // The messages about missing values begin with "run: " too, but belong on standard error.
        // Such a line on standard output would mean that the script had gone on to start
        // something.
        EXPECT_TRUE(run.Lines().filter(QRegularExpression("^run: |^install-deps")).isEmpty()) << run.Output().toStdString();
        EXPECT_FALSE(QFileInfo::exists(strBuild));
    }
}

// The main job headless: the reference server and the sample devices, the whole road to
// 100%, the user's picture, the run's folder kept with the log, no Qt warning on the terminal.
TEST_F(RunScriptTest, TheMainJobRunsTheWholeRoadHeadlessAndKeepsItsFolder) {
    // The blank in the name shows that the path stays one argument all the way through the script.
    const QString strPicture = m_strScratch + "/my page.png";
    QDir().mkpath(m_strScratch);
    CProgramRun run("bash", {TAMBER_RUN_SCRIPT, "--picture", strPicture}, Environment(TAMBER_BUILD_DIR));
    ASSERT_EQ(run.Finish(), 0) << run.Output().toStdString() << run.Error().toStdString();
    EXPECT_FALSE(TamberTest::HasSanitizerReport(run.Error())) << run.Error().toStdString();

    EXPECT_TRUE(run.Lines().contains("run: the picture of the page goes to " + strPicture)) << run.Output().toStdString();
    EXPECT_TRUE(run.Lines().contains("picture: " + strPicture)) << run.Output().toStdString();
    // QImage is null for a file that is missing as well as for one that holds no readable picture.
    EXPECT_FALSE(QImage(strPicture).isNull());
    // The expected path is derived from the script's own: the ending "scripts/run.sh" is replaced,
    // which gives the sample list in the neighbouring folder.
    EXPECT_TRUE(run.Lines().contains("devices: 6 read from " + QString(TAMBER_RUN_SCRIPT).replace("scripts/run.sh",
                                                                                                 "hostprogram/sample-devices.csv")))
        << run.Output().toStdString();
    // The port is left open in the pattern since it differs from run to run. The counts must agree
    // with each other: of 6 devices sent 2 need the update, and both are ordered and finished.
    EXPECT_FALSE(run.Lines()
                     .filter(QRegularExpression("^summary: server \\S+ \"127\\.0\\.0\\.1\" 127\\.0\\.0\\.1:\\d+: 6 devices "
                                                "sent, 2 reported as needing an update, 2 updates ordered, 2 finished$"))
                     .isEmpty())
        << run.Output().toStdString();

    // Asked for before the checks on its contents, so that the folder is already listed for
    // removal if one of them ends the test.
    const QString strRun = RunFolder(run);
    ASSERT_FALSE(strRun.isEmpty()) << run.Output().toStdString();
    EXPECT_TRUE(strRun.startsWith(QString(TAMBER_BUILD_DIR) + "/runs/")) << strRun.toStdString();
    QFile log(strRun + "/data/log/corvel.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << log.fileName().toStdString();
    // Together with the loop over standard error below, this shows that the Qt warning was moved
    // to the log and not merely lost.
    EXPECT_TRUE(log.readAll().contains("Qt: This plugin does not support propagateSizeHints()"));
    EXPECT_TRUE(QFileInfo(strRun + "/reference-server.log").size() > 0);

    for (const char* pszWarning : {"XDG_RUNTIME_DIR", "propagateSizeHints"}) {
        EXPECT_FALSE(run.Error().contains(pszWarning)) << run.Error().toStdString();
    }
}

// A signal to the script reaches the host program, whose status the script ends with, and
// the reference server goes too.
TEST_F(RunScriptTest, ASignalToTheScriptEndsTheHostAndTheServer) {
    // No devices: nothing ends the run before the signal.
    std::filesystem::create_directories(m_strScratch.toStdString());
    // A list with its header line only is valid and holds no devices. The name has a blank here as
    // well.
    const QString strNoDevices = m_strScratch + "/no devices.csv";
    std::ofstream(strNoDevices.toStdString()) << "guid,name,address,port,user,password\n";
    // A shell reports an end by signal as 128 plus its number: SIGINT is 2 and gives 130, SIGTERM
    // is 15 and gives 143.
    for (const auto& [iSignal, iExitCode] : {std::pair<int, int>{SIGINT, 130}, {SIGTERM, 143}}) {
        SCOPED_TRACE(iSignal);
        CProgramRun run("bash", {TAMBER_RUN_SCRIPT, "--after", "120000", "--devices", strNoDevices},
                        Environment(TAMBER_BUILD_DIR));
        const QRegularExpression serverLine("^run: reference upgrade server on 127\\.0\\.0\\.1:(\\d+) ");
        ASSERT_TRUE(run.WaitForLine(serverLine)) << run.Output().toStdString() << run.Error().toStdString();
        // WaitForLine stops at the line that matches, so that line is the last one collected. This
        // must be read before the next wait adds more lines.
        const uint16_t usPort = static_cast<uint16_t>(serverLine.match(run.Lines().last()).captured(1).toUInt());
        // The server has to be seen listening first; otherwise the check after the signal would
        // also pass for a port that was never open.
        ASSERT_TRUE(SomethingListensOn(usPort));
        ASSERT_TRUE(run.WaitForLine(QRegularExpression("^host: ready$"))) << run.Output().toStdString();
        // The signal goes to the bash process alone, so the host program can only learn of it
        // through the script.
        EXPECT_EQ(run.Signal(iSignal), iExitCode) << run.Output().toStdString() << run.Error().toStdString();
        // Called only to list the folder for removal; each of the two passes leaves one of its
        // own.
        RunFolder(run);
        EXPECT_TRUE(run.Lines().contains("host: shut down")) << run.Output().toStdString();
        EXPECT_FALSE(SomethingListensOn(usPort)) << "the reference server on port " << usPort << " still listens";
    }
}

}  // namespace
