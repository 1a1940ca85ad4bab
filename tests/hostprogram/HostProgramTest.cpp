/*
 * Runs the host program as a child process and judges it from outside, by its output lines, its
 * error text and its exit code. CHostRun starts the process in its constructor; a test then waits
 * for a line and calls Stop, or calls Finish when the program should end by itself. Both collect
 * the rest of the output, so the lines and the error text are complete only after one of them has
 * succeeded. The fixture gives a test one data directory, emptied before and after it, which two
 * runs in the same test can share. Two tests also start a Python reference server and exchange
 * JSON lines with it.
 */
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "HostTestSupport.h"
#include "corvel/FileUtil.h"

namespace {

// The limit for a single wait, not for a test: a run that waits for its start, for two lines and
// for its end can take several times as long.
const int kTimeoutMs = 60000;

// One run of the host program: started, watched line by line, stopped with SIGTERM.
class CHostRun {
public:
    explicit CHostRun(const QStringList& listArguments,
                      const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
        // Must come before start(), because QProcess hands the environment over when it launches
        // the program. A failed launch throws nothing: Started() then gives false and WaitForLine
        // returns false at once.
        m_process.setProcessEnvironment(environment);
        m_process.start(TAMBER_HOST_PATH, listArguments);
        m_bStarted = m_process.waitForStarted(kTimeoutMs);
    }
    ~CHostRun() {
        // An ASSERT that leaves a test early skips Stop. Killing the program here, and waiting for
        // its end, keeps it from still using the data directory when TearDown removes it.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(kTimeoutMs);
        }
    }

    // Waits for a line of standard output that matches; false when the program ends first.
    bool WaitForLine(const QRegularExpression& pattern) {
        QDeadlineTimer deadline(kTimeoutMs);
        for (;;) {
            // Buffered lines are used up before the end of the program is checked, so a line
            // printed just before the exit still counts. Lines that are read are gone for the next
            // call: waits must be written in the order in which the program prints.
            while (m_process.canReadLine()) {
                const QString strLine = QString::fromLocal8Bit(m_process.readLine()).trimmed();
                m_listLines.append(strLine);
                if (pattern.match(strLine).hasMatch()) {
                    return true;
                }
            }
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning) {
                return false;
            }
            // Short slices let the loop look again at the deadline and the process state; the wait
            // also makes QProcess take in data without a running event loop.
            m_process.waitForReadyRead(100);
        }
    }

    // SIGTERM, then the exit code (-1 for a crash or a time-out).
    int Stop() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
        }
        return Finish();
    }

    int Finish() {
        // waitForFinished also gives false for a process already known to have ended, so a second
        // call returns -1. On this path nothing is collected: Error() stays empty and Lines()
        // holds just what WaitForLine has read.
        if (!m_process.waitForFinished(kTimeoutMs) || m_process.exitStatus() != QProcess::NormalExit) {
            return -1;
        }
        // Adds what WaitForLine left unread, in order. Output that ends in a line break yields one
        // empty last entry, as "a\nb\n" gives "a", "b" and "".
        for (const QByteArray& strLine : m_process.readAllStandardOutput().split('\n')) {
            m_listLines.append(QString::fromLocal8Bit(strLine).trimmed());
        }
        m_strError = QString::fromLocal8Bit(m_process.readAllStandardError());
        return m_process.exitCode();
    }

    bool Started() const { return m_bStarted; }
    const QStringList& Lines() const { return m_listLines; }
    QString Output() const { return m_listLines.join('\n'); }
    const QString& Error() const { return m_strError; }

private:
    QProcess m_process;
    bool m_bStarted = false;
    QStringList m_listLines;
    QString m_strError;
};

class HostProgramTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TamberTest::EnsureCoreApplication(); }
    void SetUp() override {
        // The error_code form does not throw, and a directory that does not exist is no error.
        // Clearing before the test as well removes what an aborted run left behind.
        std::error_code error;
        std::filesystem::remove_all(m_strDataDir, error);
    }
    void TearDown() override {
        std::error_code error;
        std::filesystem::remove_all(m_strDataDir, error);
    }

    // The directory name contains a space; as an item of the list it reaches the program as one
    // argument and needs no quoting.
    QStringList Arguments(uint16_t usPort) const {
        return {"--data-dir", QString::fromStdString(m_strDataDir), "--port", QString::number(usPort)};
    }

    const std::string m_strDataDir = Corvel::FileUtil::GetCurExeDirUtf8() + "host data";
};

// One whole JSON line of the reference server's standard output; empty on time-out.
QJsonObject ReadJsonLine(QProcess& process) {
    QDeadlineTimer deadline(kTimeoutMs);
    while (!process.canReadLine() && !deadline.hasExpired() && process.state() == QProcess::Running) {
        process.waitForReadyRead(100);
    }
    // A time-out, a server that has ended or a line that is not JSON all give an empty object, in
    // which value("port").toInt() is 0 and value("event") is an empty text.
    return QJsonDocument::fromJson(process.readLine()).object();
}

// A sanitizer's report goes to standard error.
void ExpectNoSanitizerReport(const QString& strError) {
    // Use it after Stop or Finish, since the error text is filled in there.
    EXPECT_FALSE(strError.contains("Sanitizer")) << strError.toStdString();
}

TEST_F(HostProgramTest, FirstStartAddsTheLocalServerAndTheNextFindsIt) {
    const uint16_t usPort = TamberTest::FreeLoopbackPort();
    // Captures the GUID. The space after the port ends the number, so port 5000 does not match a
    // line for 50000; what follows the space is left open, as the connection state may vary.
    const QRegularExpression listed(QString("^server (\\S+) \"127\\.0\\.0\\.1\" 127\\.0\\.0\\.1:%1 ").arg(usPort));

    QString strGUID;
    {
        // The inner block ends the first run before the second starts on the same directory, so
        // the second can know the server only from what was stored.
        CHostRun host(Arguments(usPort));
        ASSERT_TRUE(host.Started());
        ASSERT_TRUE(host.WaitForLine(QRegularExpression("^host: ready$"))) << host.Output().toStdString();
        EXPECT_EQ(host.Stop(), 0) << host.Error().toStdString();
        ExpectNoSanitizerReport(host.Error());
        const QStringList listListed = host.Lines().filter(listed);
        ASSERT_EQ(listListed.size(), 1) << host.Output().toStdString();
        strGUID = listed.match(listListed[0]).captured(1);
        EXPECT_TRUE(host.Lines().contains("servers: 1"));
        EXPECT_TRUE(host.Lines().contains("manager: server added " + strGUID)) << host.Output().toStdString();
        EXPECT_TRUE(host.Lines().contains("host: shut down")) << host.Output().toStdString();
    }
    {
        CHostRun host(Arguments(usPort));
        ASSERT_TRUE(host.WaitForLine(QRegularExpression("^host: ready$"))) << host.Output().toStdString();
        EXPECT_EQ(host.Stop(), 0) << host.Error().toStdString();
        ExpectNoSanitizerReport(host.Error());
        EXPECT_TRUE(host.Lines().contains("servers: 1")) << host.Output().toStdString();
        EXPECT_EQ(host.Lines().filter(listed).size(), 1) << host.Output().toStdString();
        // value(0) gives an empty text for an empty list, so a missing line fails the check
        // instead of reading past the end. The same GUID and no "server added" line show that the
        // server was found, not made again.
        EXPECT_TRUE(host.Lines().filter(listed).value(0).contains(strGUID)) << host.Output().toStdString();
        EXPECT_TRUE(host.Lines().filter("manager: server added").isEmpty()) << host.Output().toStdString();
    }
}

TEST_F(HostProgramTest, BadOptionsGetAMessageAndAFailingExit) {
    struct Case {
        QStringList listArguments;
        int iExitCode;
        const char* pszMessage;
    };
    // Exit code 2 stands for a wrong command line, 1 for a plug-in that cannot be read. The ports
    // 0 and 65536 lie just outside the range, and "12ab" checks that a number followed by letters
    // is refused as a whole.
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listArguments.join(' ').toStdString());
        CHostRun host(c.listArguments);
        // Finish, not Stop: no signal is sent, so the program must end by itself. One that kept
        // running would give -1 after the time-out.
        EXPECT_EQ(host.Finish(), c.iExitCode);
        EXPECT_TRUE(host.Error().contains(c.pszMessage)) << host.Error().toStdString();
        ExpectNoSanitizerReport(host.Error());
    }
}

TEST_F(HostProgramTest, APluginThatDoesNotInitialiseEndsTheProgramCleanly) {
    std::filesystem::create_directories(m_strDataDir);
    // The directory has to exist first, as ofstream makes none. The temporary stream is closed at
    // the end of the statement, so the 2048 bytes are written before the program starts.
    std::ofstream(m_strDataDir + "/UpgradeServer") << std::string(2048, 'x');
    CHostRun host(Arguments(TamberTest::FreeLoopbackPort()));
    EXPECT_EQ(host.Finish(), 1);
    EXPECT_TRUE(host.Error().contains("the plug-in did not initialise")) << host.Error().toStdString();
    ExpectNoSanitizerReport(host.Error());
}

// The main job: a reference upgrade server on the local server's port is connected, and the
// keys are agreed, within seconds.
TEST_F(HostProgramTest, ConnectsToAnUpgradeServerOnTheLocalPort) {
    QProcess server;
    // Port 0 lets the system choose a free port; the real number comes back in the "listening"
    // line.
    server.start(TAMBER_PYTHON3, {TAMBER_REFERENCE_SERVER, "--port", "0", "--control", "stdin"});
    ASSERT_TRUE(server.waitForStarted(kTimeoutMs));
    const QJsonObject listening = ReadJsonLine(server);
    ASSERT_EQ(listening.value("event").toString(), "listening");
    const uint16_t usPort = static_cast<uint16_t>(listening.value("port").toInt());

    CHostRun host(Arguments(usPort));
    EXPECT_TRUE(host.WaitForLine(QRegularExpression("^server \\S+: connected$"))) << host.Output().toStdString();
    EXPECT_TRUE(host.WaitForLine(QRegularExpression("^server \\S+: key exchanged$"))) << host.Output().toStdString();
    EXPECT_EQ(host.Stop(), 0) << host.Error().toStdString();
    ExpectNoSanitizerReport(host.Error());

    // Asked only after the host has stopped, because the condition includes a closed connection.
    server.write("{\"cmd\": \"wait\", \"until\": {\"closed\": 1, \"keyExchanges\": 1}, \"timeout\": 30}\n");
    const QJsonObject reply = ReadJsonLine(server);
    EXPECT_TRUE(reply.value("ok").toBool()) << QJsonDocument(reply).toJson().toStdString();
    EXPECT_EQ(reply.value("counts").toObject().value("deviations").toInt(), 0);
    // Closing standard input ends the control channel, after which the server is expected to leave
    // by itself.
    server.closeWriteChannel();
    EXPECT_TRUE(server.waitForFinished(kTimeoutMs));
}

// Headless: the picture comes after the given time, with the servers as they were then.
TEST_F(HostProgramTest, HeadlessRunSavesThePictureAndListsTheConnectedServer) {
    QProcess server;
    server.start(TAMBER_PYTHON3, {TAMBER_REFERENCE_SERVER, "--port", "0", "--control", "stdin"});
    ASSERT_TRUE(server.waitForStarted(kTimeoutMs));
    const uint16_t usPort = static_cast<uint16_t>(ReadJsonLine(server).value("port").toInt());
    // An empty reply reads as port 0, so this also covers a server that reported nothing.
    ASSERT_NE(usPort, 0);

    const QString strPicture = QString::fromStdString(m_strDataDir) + "/page.png";
    QStringList listArguments = Arguments(usPort);
    // The 8000 milliseconds must be enough to connect, since the listing checked below is the one
    // made with the picture.
    listArguments << "--headless" << "--picture" << strPicture << "--after" << "8000";
    // No display: the run needs none.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("QT_QPA_PLATFORM");
    environment.remove("DISPLAY");
    CHostRun host(listArguments, environment);
    EXPECT_EQ(host.Finish(), 0) << host.Error().toStdString();
    ExpectNoSanitizerReport(host.Error());
    const QRegularExpression connected(
        QString("^server \\S+ \"127\\.0\\.0\\.1\" 127\\.0\\.0\\.1:%1 connected$").arg(usPort));
    // Listed at the start (not connected yet) and once more with the picture; the observers'
    // lines may come between.
    const int iPictureLine = host.Lines().indexOf(QRegularExpression("^picture: .*"));
    ASSERT_GE(iPictureLine, 1) << host.Output().toStdString();
    // Searches backwards from the picture line to get the later listing. An observer's line such
    // as "server X: connected" has no quotation mark after the GUID and is passed over.
    const int iListedLine = host.Lines().lastIndexOf(QRegularExpression("^server \\S+ \".*"), iPictureLine);
    ASSERT_GE(iListedLine, 0) << host.Output().toStdString();
    EXPECT_TRUE(connected.match(host.Lines()[iListedLine]).hasMatch()) << host.Output().toStdString();
    EXPECT_EQ(host.Lines()[iPictureLine], "picture: " + QFileInfo(strPicture).absoluteFilePath());
    EXPECT_TRUE(host.Lines().contains("host: shut down")) << host.Output().toStdString();
    const QImage picture(strPicture);
    ASSERT_FALSE(picture.isNull());
    EXPECT_GE(picture.width(), 1092);

    server.closeWriteChannel();
    EXPECT_TRUE(server.waitForFinished(kTimeoutMs));
}

TEST_F(HostProgramTest, WithoutADisplayTheWindowedRunSaysSoAndEnds) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("QT_QPA_PLATFORM");
    environment.remove("DISPLAY");
    // With the platform choice and both display variables gone, the windowed run has nothing to
    // open a window on.
    environment.remove("WAYLAND_DISPLAY");
    CHostRun host(Arguments(TamberTest::FreeLoopbackPort()), environment);
    EXPECT_EQ(host.Finish(), 2);
    EXPECT_TRUE(host.Error().contains("no display to show the page on; --headless runs without one"))
        << host.Error().toStdString();
}

}  // namespace
