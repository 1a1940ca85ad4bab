/*
 * Runs the host program as a child process and judges it from outside, by its exit code, its
 * output, its log and picture, and by what a reference upgrade server says it received. The exit
 * codes tell the outcomes apart: 0 for a completed headless run, 1 when the plug-in or the data
 * folder can't be used, 2 for unusable options or a missing display, 3 when no key agreement was
 * reached, and 128 plus the signal number after SIGINT or SIGTERM. Each test begins without a data
 * folder, so a stored server can only come from an earlier run within the same test. A reference
 * server has to be started before the host, whose command line needs its port.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "HostTestSupport.h"
#include "ProgramRun.h"
#include "corvel/Error.h"
#include "corvel/FileUtil.h"
#include "guitoolkit/ObjectSingleton.h"
#include "quenvale/LastErrorCodes.h"
#include "quenvale/PublicClientController.h"

namespace {

using TamberTest::CProgramRun;
using TamberTest::CReferenceServerRun;

// Four devices: the reference server's automatic mode offers an update for the first and
// the fourth.
const char* const kDeviceList =
    "guid,name,address,port,user,password\n"
    "0D6C7B0A-1111-4A6E-9F00-000000000001,Gate camera,192.0.2.1,8000,viewer,pw-one\n"
    "0D6C7B0A-1111-4A6E-9F00-000000000002,\"Dock, east\",192.0.2.2,8001,viewer,pw-two\n"
    "0D6C7B0A-1111-4A6E-9F00-000000000003,Recorder,198.51.100.3,9000,admin,\n"
    "0D6C7B0A-1111-4A6E-9F00-000000000004,Side door,203.0.113.4,8000,,\n";
// The space in the path shows that it reaches the host, and then the server, in one piece.
const char* const kPackagePath = "/srv/test packages";

// The tests share one data folder name, and SetUp deletes that folder, so they rely on running one
// after another. The space in the name puts the handling of such paths to the test in each run
// that is given the folder.
class HostProgramTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TamberTest::EnsureCoreApplication(); }
    // Clears what an interrupted earlier run may have left. Without this a first start could find
    // a stored server and would not print the "server added" line that some tests wait for. The
    // error_code form keeps a failed removal from throwing.
    void SetUp() override {
        std::error_code error;
        std::filesystem::remove_all(m_strDataDir, error);
    }
    void TearDown() override {
        std::error_code error;
        std::filesystem::remove_all(m_strDataDir, error);
        std::filesystem::remove_all(m_strDataDir + "-files", error);
    }

    QString DataDir() const { return QString::fromStdString(m_strDataDir); }
    QStringList Arguments(uint16_t usPort) const { return {"--data-dir", DataDir(), "--port", QString::number(usPort)}; }
    // A file in a folder beside the data folder, which the runs make themselves.
    QString WriteFile(const char* pszName, const std::string& strText) const {
        std::filesystem::create_directories(m_strDataDir + "-files");
        const std::string strPath = m_strDataDir + "-files/" + pszName;
        // The temporary stream is closed at the end of this statement, so the text is in the file
        // before the path is handed to a host. Binary mode keeps the line ends as given.
        std::ofstream(strPath, std::ios::binary) << strText;
        return QString::fromStdString(strPath);
    }
    QString Log() const {
        QFile file(DataDir() + "/log/corvel.log");
        // A log that can't be opened reads as empty, so a check for a line in it fails in the
        // ordinary way.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // As on a machine without a display, with the log written to its file only.
    static QProcessEnvironment WithoutDisplay() {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // QT_QPA_PLATFORM goes too, as a platform such as offscreen inherited from the test's own
        // environment would stand in for the missing display. The two log variables go because
        // Log() depends on the file being written.
        for (const char* pszName : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "CORVEL_LOG_OFF", "CORVEL_LOG_STDERR"}) {
            environment.remove(pszName);
        }
        return environment;
    }

    const std::string m_strDataDir = Corvel::FileUtil::GetCurExeDirUtf8() + "host data";
};

// The host's text for a last error, as the host program is to print it.
QString ErrorText(const Corvel::Error::ErrorCode& stError) {
    // Sets the last error in the test's own process and has the controller put it into words at
    // once. No other call may come between the two, or the text could be that of another error.
    // Taking the text from the controller keeps its wording out of the test.
    Corvel::Error::SetLastError(stError);
    return OrvaneGUIToolkit::CObjectSingleton<CPublicClientController>::Instance()->GetErrorInfo();
}

TEST_F(HostProgramTest, FirstStartAddsTheLocalServerAndTheNextFindsIt) {
    const uint16_t usPort = TamberTest::FreeLoopbackPort();
    // Captures the server's GUID. The space after the port matters: without it, port 1234 would
    // also match a line for port 12345.
    const QRegularExpression listed(QString("^server (\\S+) \"127\\.0\\.0\\.1\" 127\\.0\\.0\\.1:%1 ").arg(usPort));

    QString strGUID;
    {
        CProgramRun host(TAMBER_HOST_PATH, Arguments(usPort));
        ASSERT_TRUE(host.Started());
        ASSERT_TRUE(host.WaitForLine(QRegularExpression("^host: ready$"))) << host.Output().toStdString();
        // 143 is 128 plus 15, the number of SIGTERM. The host has ended when this returns, so the
        // lines checked below include those of its shut-down.
        EXPECT_EQ(host.Signal(SIGTERM), 143) << host.Error().toStdString();
        EXPECT_FALSE(TamberTest::HasSanitizerReport(host.Error())) << host.Error().toStdString();
        const QStringList listListed = host.Lines().filter(listed);
        ASSERT_EQ(listListed.size(), 1) << host.Output().toStdString();
        strGUID = listed.match(listListed[0]).captured(1);
        EXPECT_TRUE(host.Lines().contains("servers: 1"));
        EXPECT_TRUE(host.Lines().contains("manager: server added " + strGUID)) << host.Output().toStdString();
        EXPECT_TRUE(host.Lines().contains("host: shut down")) << host.Output().toStdString();
    }
    {
        // Same data folder and same port as before. The first host must be gone by now, since a
        // data folder takes one host at a time.
        CProgramRun host(TAMBER_HOST_PATH, Arguments(usPort));
        ASSERT_TRUE(host.WaitForLine(QRegularExpression("^host: ready$"))) << host.Output().toStdString();
        EXPECT_EQ(host.Signal(SIGTERM), 143) << host.Error().toStdString();
        EXPECT_FALSE(TamberTest::HasSanitizerReport(host.Error())) << host.Error().toStdString();
        EXPECT_TRUE(host.Lines().contains("servers: 1")) << host.Output().toStdString();
        EXPECT_EQ(host.Lines().filter(listed).size(), 1) << host.Output().toStdString();
        // The same GUID as in the first run shows that the server was read back from the data
        // folder and not added anew. If no line matched, value(0) is an empty string and the check
        // fails without an index error.
        EXPECT_TRUE(host.Lines().filter(listed).value(0).contains(strGUID)) << host.Output().toStdString();
        EXPECT_TRUE(host.Lines().filter("manager: server added").isEmpty()) << host.Output().toStdString();
    }
}

TEST_F(HostProgramTest, BadOptionsGetAMessageAndAFailingExit) {
    const QString strBadList = WriteFile("bad.csv", "guid,name,address,port,user,password\n"
                                                    "0D6C7B0A-1111-4A6E-9F00-000000000001,Gate,192.0.2.1,0,u,secret-pw\n");
    struct Case {
        QStringList listArguments;
        int iExitCode;
        QString strMessage;
    };
    // The numbers 0 and 65536 lie just outside the valid range, and "12ab" must be refused as a
    // whole, not read as 12. Exit code 2 stands for arguments or a device list the host can't use;
    // the unreadable plug-in file gives 1, like other failures to start.
    const Case cases[] = {
        {{"--port", "0"}, 2, "--port takes a number from 1 to 65535"},
        {{"--port", "65536"}, 2, "--port takes a number from 1 to 65535"},
        {{"--port", "12ab"}, 2, "--port takes a number from 1 to 65535"},
        {{"--port"}, 2, "Missing value after '--port'"},
        {{"--upgrade-server", "maybe"}, 2, "--upgrade-server takes on or off"},
        {{"--bogus"}, 2, "Unknown option 'bogus'"},
        {{"extra"}, 2, "unexpected argument: extra"},
        {{"--plugin", "/nonexistent/libTamber.so"}, 1, "cannot read the plug-in /nonexistent/libTamber.so"},
        {{"--picture", "page.png"}, 2, "--picture and --after need --headless"},
        {{"--after", "100"}, 2, "--picture and --after need --headless"},
        {{"--headless", "--after", "-1"}, 2, "--after takes a number of milliseconds"},
        {{"--headless", "--after", "soon"}, 2, "--after takes a number of milliseconds"},
        {{"--upgrade-when-needed", "/pkg"}, 2, "--upgrade-when-needed needs --devices"},
        {{"--headless", "--devices", "/nonexistent/devices.csv"}, 2,
         "cannot read the device list /nonexistent/devices.csv"},
        {{"--headless", "--devices", strBadList}, 2,
         "the device list " + strBadList + ": line 2: the port \"0\" is not a number from 1 to 65535"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listArguments.join(' ').toStdString());
        CProgramRun host(TAMBER_HOST_PATH, c.listArguments);
        EXPECT_EQ(host.Finish(), c.iExitCode);
        EXPECT_TRUE(host.Error().contains(c.strMessage)) << host.Error().toStdString();
        // Checked for each case, though it can only fail for the last one, whose list contains the
        // password.
        EXPECT_FALSE(host.Error().contains("secret-pw")) << host.Error().toStdString();
        EXPECT_FALSE(TamberTest::HasSanitizerReport(host.Error())) << host.Error().toStdString();
    }
}

TEST_F(HostProgramTest, APluginThatDoesNotInitialiseEndsTheProgramCleanly) {
    // SetUp has removed the data folder, and a stream doesn't create folders, so it must be made
    // before the file is written.
    std::filesystem::create_directories(m_strDataDir);
    // Puts 2048 bytes of plain text where the plug-in keeps its database. The file exists and can
    // be read but is no database, which makes the plug-in's start fail.
    std::ofstream(m_strDataDir + "/UpgradeServer") << std::string(2048, 'x');
    CProgramRun host(TAMBER_HOST_PATH, Arguments(TamberTest::FreeLoopbackPort()));
    EXPECT_EQ(host.Finish(), 1);
    EXPECT_TRUE(host.Error().contains("the plug-in did not initialise")) << host.Error().toStdString();
    EXPECT_FALSE(TamberTest::HasSanitizerReport(host.Error())) << host.Error().toStdString();
}

// A reference upgrade server on the local server's port is connected, and the keys are
// agreed, within seconds.
TEST_F(HostProgramTest, ConnectsToAnUpgradeServerOnTheLocalPort) {
    CReferenceServerRun server;
    // Port 0 means that the reference server is not listening, and the rest would then only run
    // into timeouts.
    ASSERT_NE(server.Port(), 0);

    CProgramRun host(TAMBER_HOST_PATH, Arguments(server.Port()));
    EXPECT_TRUE(host.WaitForLine(QRegularExpression("^server \\S+: connected$"))) << host.Output().toStdString();
    EXPECT_TRUE(host.WaitForLine(QRegularExpression("^server \\S+: key exchanged$"))) << host.Output().toStdString();
    EXPECT_EQ(host.Signal(SIGTERM), 143) << host.Error().toStdString();
    EXPECT_FALSE(TamberTest::HasSanitizerReport(host.Error())) << host.Error().toStdString();

    // Asked after the host has ended, because the server sees the connection closed only then. The
    // wait command gives it up to 30 seconds to count one close and one key exchange, so the check
    // doesn't race with the server noticing the end.
    const QJsonObject reply =
        server.Command("{\"cmd\": \"wait\", \"until\": {\"closed\": 1, \"keyExchanges\": 1}, \"timeout\": 30}");
    EXPECT_TRUE(reply.value("ok").toBool()) << QJsonDocument(reply).toJson().toStdString();
    EXPECT_EQ(reply.value("counts").toObject().value("deviations").toInt(), 0);
}

// The main job headless: the devices go to the server, which offers updates for some of them;
// the host orders those and follows them to 100%, and the run ends there, with the picture,
// the servers as they are then and a summary.
TEST_F(HostProgramTest, HeadlessRunHandsItsDevicesOnAndFollowsTheUpdatesTo100) {
    CReferenceServerRun server({"--auto"});
    ASSERT_NE(server.Port(), 0);
    const QString strPicture = DataDir() + "/page.png";
    const QString strDevices = WriteFile("devices.csv", kDeviceList);
    QStringList listArguments = Arguments(server.Port());
    // The time bounds the run; it ends once the updates are done.
    listArguments << "--headless" << "--picture" << strPicture << "--after" << "45000"
                  << "--devices" << strDevices << "--upgrade-when-needed" << kPackagePath;
    // WithoutDisplay leaves the host neither a display nor a platform setting, so the run also
    // shows that --headless needs neither.
    CProgramRun host(TAMBER_HOST_PATH, listArguments, WithoutDisplay());
    // The checks below compare finished output, and after a failed run each of them would fail as
    // well, hence the assertion that stops here.
    ASSERT_EQ(host.Finish(), 0) << host.Output().toStdString() << host.Error().toStdString();
    EXPECT_FALSE(TamberTest::HasSanitizerReport(host.Error())) << host.Error().toStdString();
    const QStringList& lines = host.Lines();

    const QRegularExpression added("^manager: server added (\\S+)$");
    // The GUID can't be known beforehand, so it is taken from the "server added" line and built
    // into the expected lines. If that line is missing, the capture is empty and the next
    // assertion stops the test.
    const QString strGUID = added.match(lines.filter(added).value(0)).captured(1);
    ASSERT_FALSE(strGUID.isEmpty()) << host.Output().toStdString();
    const QString strServer = "server " + strGUID + ": ";
    // Each line once, in this order.
    const QStringList listRoad = {
        "devices: 4 read from " + strDevices,
        strServer + "key exchanged",
        strServer + "4 devices sent",
        strServer + "2 devices need an update: \"Gate camera\" to 2.4.1 (sample-fw-a.pkg), "
                    "\"Side door\" to 3.0.2 (sample-fw-b.pkg)",
        strServer + "2 updates ordered with the package path \"" + kPackagePath + "\"",
        strServer + "update progress: \"Gate camera\" 25% (state 1), \"Side door\" 25% (state 1)",
        strServer + "update progress: \"Gate camera\" 100% (state 2), \"Side door\" 100% (state 2)",
        "updates: every update ordered has reached 100%",
        QString("server %1 \"127.0.0.1\" 127.0.0.1:%2 connected").arg(strGUID).arg(server.Port()),
        "picture: " + QFileInfo(strPicture).absoluteFilePath(),
        QString("summary: server %1 \"127.0.0.1\" 127.0.0.1:%2: 4 devices sent, 2 reported as needing an update, "
                "2 updates ordered, 2 finished")
            .arg(strGUID)
            .arg(server.Port()),
        "host: shut down",
    };
    // Checks count and order together. Starting at -1 lets the first line stand at index 0. A
    // missing line has index -1 and fails, while max keeps the last good position for those that
    // follow: with indexes 3, -1 and 9 only the second fails, as 9 is still compared with 3.
    int iLast = -1;
    for (const QString& strLine : listRoad) {
        EXPECT_EQ(lines.count(strLine), 1) << strLine.toStdString() << "\n" << host.Output().toStdString();
        const int iAt = lines.indexOf(strLine);
        EXPECT_GT(iAt, iLast) << strLine.toStdString() << "\n" << host.Output().toStdString();
        iLast = std::max(iLast, iAt);
    }
    const QImage picture(strPicture);
    ASSERT_FALSE(picture.isNull());
    EXPECT_GE(picture.width(), 1092);

    // What the server was told: the devices with their logins, and the two orders.
    const QJsonObject report =
        server.Command("{\"cmd\": \"report\", \"sections\": [\"devices\", \"orders\", \"deviations\"]}")
            .value("report")
            .toObject();
    QStringList listDevices;
    for (const QJsonValue& device : report.value("devices").toArray()) {
        const QJsonObject d = device.toObject();
        // The last character of the GUID is enough to tell the four devices apart. Joining with a
        // bar keeps empty fields visible: the recorder without a password ends in "admin|", and
        // the side door without user and password ends in "8000||".
        listDevices << QStringList{d.value("guid").toString().right(1), d.value("name").toString(),
                                   d.value("address").toString(), QString::number(d.value("port").toInt()),
                                   d.value("user").toString(), d.value("password").toString()}
                           .join('|');
    }
    // "Dock, east" has to arrive as one name, which shows that a quoted comma in the device list
    // doesn't split the field.
    EXPECT_EQ(listDevices, (QStringList{"1|Gate camera|192.0.2.1|8000|viewer|pw-one",
                                        "2|Dock, east|192.0.2.2|8001|viewer|pw-two", "3|Recorder|198.51.100.3|9000|admin|",
                                        "4|Side door|203.0.113.4|8000||"}));
    QStringList listOrders;
    for (const QJsonValue& order : report.value("orders").toArray()) {
        const QJsonObject o = order.toObject();
        listOrders << QStringList{o.value("name").toString(), o.value("packageName").toString(),
                                  o.value("packagePath").toString()}
                          .join('|');
    }
    // The package names are those the server offered and the path is the one from the command
    // line. The literal is wrapped in QString because two plain C strings can't be joined with a
    // plus sign.
    EXPECT_EQ(listOrders, (QStringList{QString("Gate camera|sample-fw-a.pkg|") + kPackagePath,
                                       QString("Side door|sample-fw-b.pkg|") + kPackagePath}));
    EXPECT_EQ(report.value("deviations").toArray().size(), 0) << QJsonDocument(report).toJson().toStdString();

    // The offscreen platform's size-hint note is kept off the terminal, in the log.
    EXPECT_FALSE(host.Error().contains("propagateSizeHints")) << host.Error().toStdString();
    // Found in the log file only because WithoutDisplay has removed the variables that could turn
    // the log off or send it elsewhere.
    EXPECT_TRUE(Log().contains("Qt: This plugin does not support propagateSizeHints()"));
}

// Nothing listens on the local server's port: the failure is told in words, the picture comes
// at the given time, and the run fails for want of a key agreement.
TEST_F(HostProgramTest, HeadlessRunWithoutAReachableServerSaysSoAndFails) {
    // The port was free when asked for and the test starts no server on it, so the connection
    // attempt is refused.
    const uint16_t usPort = TamberTest::FreeLoopbackPort();
    const QString strPicture = DataDir() + "/page.png";
    QStringList listArguments = Arguments(usPort);
    // Without a key agreement there are no updates whose end could finish the run, so the 3000 ms
    // decide when it ends.
    listArguments << "--headless" << "--picture" << strPicture << "--after" << "3000"
                  << "--devices" << WriteFile("devices.csv", kDeviceList) << "--upgrade-when-needed" << kPackagePath;
    CProgramRun host(TAMBER_HOST_PATH, listArguments, WithoutDisplay());
    EXPECT_EQ(host.Finish(), 3) << host.Output().toStdString();
    EXPECT_FALSE(TamberTest::HasSanitizerReport(host.Error())) << host.Error().toStdString();

    const QString strFailed = QString("connection to 127.0.0.1:%1 failed: %2 (error 17,7)")
                                  .arg(usPort)
                                  .arg(ErrorText(Quenvale::kErrorNotConnected));
    // The text is escaped because its dots and brackets would otherwise act as pattern syntax. The
    // anchors make the whole line count, with just the GUID left open.
    EXPECT_FALSE(host.Lines().filter(QRegularExpression("^server \\S+: " + QRegularExpression::escape(strFailed) + "$"))
                     .isEmpty())
        << host.Output().toStdString();
    // The summary still lists the server, with zeros throughout: four devices were read, but they
    // go out only after a key agreement.
    EXPECT_FALSE(host.Lines().filter(QRegularExpression("^summary: server \\S+ \"127\\.0\\.0\\.1\" 127\\.0\\.0\\.1:\\d+: "
                                                        "0 devices sent, 0 reported as needing an update, "
                                                        "0 updates ordered, 0 finished$"))
                     .isEmpty())
        << host.Output().toStdString();
    EXPECT_TRUE(host.Error().contains("tamber-host: no upgrade server reached a key agreement within 3000 ms"))
        << host.Error().toStdString();
    // The picture is due even though the run fails, since it shows the page and doesn't depend on
    // a connection.
    EXPECT_FALSE(QImage(strPicture).isNull());
}

TEST_F(HostProgramTest, SignalsEndTheRunWithTheirStatus) {
    // SIGINT is 2 and SIGTERM is 15, which gives 130 and 143. Only the first pair spells out its
    // type; the loop takes the element type from it.
    for (const auto& [iSignal, iExitCode] : {std::pair<int, int>{SIGINT, 130}, {SIGTERM, 143}}) {
        SCOPED_TRACE(iSignal);
        CProgramRun host(TAMBER_HOST_PATH, Arguments(TamberTest::FreeLoopbackPort()));
        // The signal is held back until the host is ready, so the test is about ending a running
        // host and not one that is still starting.
        ASSERT_TRUE(host.WaitForLine(QRegularExpression("^host: ready$"))) << host.Output().toStdString();
        EXPECT_EQ(host.Signal(iSignal), iExitCode) << host.Error().toStdString();
        // Through the ordinary shut-down.
        EXPECT_TRUE(host.Lines().contains("host: shut down")) << host.Output().toStdString();
        EXPECT_FALSE(TamberTest::HasSanitizerReport(host.Error())) << host.Error().toStdString();
    }
}

// One host program per data folder, and the lock goes with the process however it ends.
TEST_F(HostProgramTest, ASecondHostOnTheSameDataFolderIsTurnedAwayUntilTheFirstIsGone) {
    const QStringList listArguments = Arguments(TamberTest::FreeLoopbackPort());
    // Stays alive through the inner block, so its hold on the data folder is what the second host
    // runs into.
    CProgramRun first(TAMBER_HOST_PATH, listArguments);
    ASSERT_TRUE(first.WaitForLine(QRegularExpression("^host: ready$"))) << first.Output().toStdString();
    {
        CProgramRun second(TAMBER_HOST_PATH, listArguments);
        EXPECT_EQ(second.Finish(), 1);
        // The message has to name the folder as an absolute path and the process that holds it, so
        // that the user can find the other host.
        EXPECT_TRUE(second.Error().contains(QString("tamber-host: the data folder %1 is in use by another tamber-host "
                                                    "(process %2)")
                                                .arg(QDir(DataDir()).absolutePath())
                                                .arg(first.Pid())))
            << second.Error().toStdString();
        // No plug-in line may appear: the second host has to give up before it reports on a
        // plug-in, while the first is still using the folder.
        EXPECT_TRUE(second.Lines().filter("plugin:").isEmpty()) << second.Output().toStdString();
    }
    // No shut-down at all.
    EXPECT_EQ(first.Signal(SIGKILL), -1);
    // Starts with the same arguments and must get ready without any cleaning up, although the
    // killed host left its data folder behind.
    CProgramRun third(TAMBER_HOST_PATH, listArguments);
    EXPECT_TRUE(third.WaitForLine(QRegularExpression("^host: ready$"))) << third.Output().toStdString() << third.Error().toStdString();
    EXPECT_EQ(third.Signal(SIGTERM), 143);
}

TEST_F(HostProgramTest, WithoutADisplayTheWindowedRunSaysSoAndEnds) {
    // Leaves out --headless, the one difference that turns the missing display into a reason to
    // stop. The host has to end by itself with a hint at that option.
    CProgramRun host(TAMBER_HOST_PATH, Arguments(TamberTest::FreeLoopbackPort()), WithoutDisplay());
    EXPECT_EQ(host.Finish(), 2);
    EXPECT_TRUE(host.Error().contains("no display to show the page on; --headless runs without one"))
        << host.Error().toStdString();
}

}  // namespace
