// The host program, run as a separate process with its log on, against an upgrade server
// that floods it or writes line breaks into what it sends: the process's memory, its log
// folder and every line of its log are looked at from outside.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "HostTestSupport.h"
#include "HostileServer.h"
#include "corvel/FileUtil.h"

namespace TamberTest {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kStartTimeoutMs = 60000;
constexpr long long kMiB = 1024 * 1024;
// Bounds of a flood. The transport holds a bounded amount of received text (some MiB at most)
// and the log rolls over a few files of some MiB, so either stays far below these; the faults
// they catch grew by about a gigabyte (memory) and two (log) in twenty seconds. The sanitizers
// keep memory of their own besides: AddressSanitizer holds 256 MiB of freed blocks in its
// quarantine, ThreadSanitizer a shadow of several times the memory in use.
constexpr long long kMemoryGrowthBound = (TAMBER_TEST_SANITIZED ? 512 : 256) * kMiB;
constexpr long long kLogFolderBound = 256 * kMiB;
// From the end of a flood to the notification of the post sent after it: what the socket
// buffers and the transport's queue still hold is read first.
constexpr std::chrono::seconds kPostBound(20);

// Bytes of a line in /proc/<pid>/status ("VmRSS:", "VmHWM:"); -1 when it cannot be read.
long long ProcessMemory(qint64 iPid, const char* pszField) {
    std::ifstream status("/proc/" + std::to_string(iPid) + "/status");
    std::string strLine;
    while (std::getline(status, strLine)) {
        if (strLine.rfind(pszField, 0) == 0) {
            return std::stoll(strLine.substr(std::strlen(pszField))) * 1024;
        }
    }
    return -1;
}

// Growth of a process's resident memory from a start: the highest of the samples taken, and
// the kernel's own peak once that passes the peak before the start.
class CMemoryWatch {
public:
    explicit CMemoryWatch(qint64 iPid)
        : m_iPid(iPid),
          m_llStart(ProcessMemory(iPid, "VmRSS:")),
          m_llPeakBefore(ProcessMemory(iPid, "VmHWM:")),
          m_llPeak(m_llStart) {}
    bool Started() const { return m_llStart > 0 && m_llPeakBefore > 0; }
    long long Sample() {
        m_llPeak = std::max(m_llPeak, ProcessMemory(m_iPid, "VmRSS:"));
        const long long llKernelPeak = ProcessMemory(m_iPid, "VmHWM:");
        if (llKernelPeak > m_llPeakBefore) {
            m_llPeak = std::max(m_llPeak, llKernelPeak);
        }
        return m_llPeak - m_llStart;
    }

private:
    const qint64 m_iPid;
    const long long m_llStart;
    const long long m_llPeakBefore;
    long long m_llPeak;
};

long long FolderBytes(const std::string& strDir) {
    std::error_code error;
    long long llBytes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(strDir, error)) {
        if (entry.is_regular_file(error)) {
            llBytes += static_cast<long long>(entry.file_size(error));
        }
    }
    return llBytes;
}

// The host program on its own data folder, with its local upgrade server on a port, writing
// its log there; stopped with SIGTERM.
class CHostProcess {
public:
    CHostProcess(const std::string& strDataDir, uint16_t usPort) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The test process keeps its own log quiet; the host's log is what is looked at here.
        environment.remove("CORVEL_LOG_OFF");
        environment.remove("CORVEL_LOG_STDERR");
        environment.remove(Corvel::FileUtil::kExeDirEnv);
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        m_process.setProcessEnvironment(environment);
        m_process.start(TAMBER_HOST_PATH, {"--data-dir", QString::fromStdString(strDataDir), "--port",
                                           QString::number(usPort)});
        m_process.waitForStarted(kStartTimeoutMs);
    }
    ~CHostProcess() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(kStartTimeoutMs);
        }
    }
    CHostProcess(const CHostProcess&) = delete;
    CHostProcess& operator=(const CHostProcess&) = delete;

    qint64 Pid() const { return m_process.processId(); }

    // The first line of standard output from now on that matches; empty when none came in time.
    QRegularExpressionMatch WaitForLine(const QRegularExpression& pattern,
                                        std::chrono::milliseconds timeout = std::chrono::milliseconds(kStartTimeoutMs)) {
        QDeadlineTimer deadline(timeout.count());
        for (;;) {
            while (m_process.canReadLine()) {
                const QRegularExpressionMatch match = pattern.match(QString::fromLocal8Bit(m_process.readLine()).trimmed());
                if (match.hasMatch()) {
                    return match;
                }
            }
            if (deadline.hasExpired() || m_process.state() != QProcess::Running) {
                return QRegularExpressionMatch();
            }
            m_process.waitForReadyRead(static_cast<int>(std::min<qint64>(deadline.remainingTime(), 100)));
        }
    }

    // SIGTERM; the exit code, -1 for a crash or a time-out.
    int Stop() {
        m_process.terminate();
        if (!m_process.waitForFinished(kStartTimeoutMs) || m_process.exitStatus() != QProcess::NormalExit) {
            return -1;
        }
        return m_process.exitCode();
    }

    QString Errors() { return QString::fromLocal8Bit(m_process.readAllStandardError()); }

private:
    QProcess m_process;
};

// Ends as SIGTERM asks (128 + 15) and without a sanitizer's report.
void ExpectCleanStop(CHostProcess& host) {
    const int iExitCode = host.Stop();
    const QString strErrors = host.Errors();
    EXPECT_EQ(iExitCode, 143) << strErrors.toStdString();
    EXPECT_FALSE(strErrors.contains("Sanitizer")) << strErrors.toStdString();
}

// Counts the lines that break a rule and keeps the first of them for the failure message.
class CLineTally {
public:
    explicit CLineTally(const char* pszWhat) : m_pszWhat(pszWhat) {}
    void Add(bool bBroken, const std::string& strLine) {
        if (bBroken && m_nCount++ == 0) {
            // Shown with its control characters spelled out.
            for (const char c : strLine.substr(0, 300)) {
                char szSpelled[8] = {c, '\0'};
                if (static_cast<unsigned char>(c) < 0x20) {
                    std::snprintf(szSpelled, sizeof(szSpelled), "\\x%02x", static_cast<unsigned>(c));
                }
                m_strFirst += szSpelled;
            }
        }
    }
    void ExpectNone() const { EXPECT_EQ(m_nCount, 0u) << m_pszWhat << ", the first: " << m_strFirst; }

private:
    const char* m_pszWhat;
    size_t m_nCount = 0;
    std::string m_strFirst;
};

class HostileHostTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureCoreApplication(); }
    void SetUp() override { RemoveDataDir(); }
    void TearDown() override { RemoveDataDir(); }

    void RemoveDataDir() {
        std::error_code error;
        std::filesystem::remove_all(m_strDataDir, error);
    }

    std::string LogDir() const { return m_strDataDir + "/log"; }

    // Every line of every file in the log folder.
    std::vector<std::string> LogLines() const {
        std::vector<std::string> vecLines;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(LogDir(), error)) {
            std::ifstream file(entry.path(), std::ios::binary);
            for (std::string strLine; std::getline(file, strLine);) {
                vecLines.push_back(strLine);
            }
        }
        return vecLines;
    }

    // Connected to the server with the keys agreed; the server's GUID as the host names it.
    static QString WaitForKeys(CHostProcess& host) {
        return host.WaitForLine(QRegularExpression("^server (\\S+): key exchanged$")).captured(1);
    }

    const std::string m_strDataDir = Corvel::FileUtil::GetCurExeDirUtf8() + "hostile host data";
};

TEST_F(HostileHostTest, AFloodKeepsMemoryAndLogBoundedAndAPostAfterItIsHandled) {
    struct Case {
        const char* pszWhat;
        int iFrameBytes;
        double dFrames;
        int iSeconds;
    };
    const Case cases[] = {
        // A million frames, or as many as the client takes in a minute (under a sanitizer).
        {"a million small frames", 64, 1e6, 60},
        {"4 KB frames for twenty seconds", 4096, 1e15, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        RemoveDataDir();
        CHostileServer server({"--socket-buffer", "262144"});
        ASSERT_TRUE(server.Start());
        CHostProcess host(m_strDataDir, server.GetPort());
        const QString strGUID = WaitForKeys(host);
        ASSERT_FALSE(strGUID.isEmpty());
        CMemoryWatch memory(host.Pid());
        ASSERT_TRUE(memory.Started());

        const QString strText(c.iFrameBytes, 'x');
        ASSERT_TRUE(server.Ok(
            {{"cmd", "flood_start"}, {"text", strText}, {"count", c.dFrames}, {"seconds", c.iSeconds}}));
        // Watched while it runs, so that a fault stops the flood before the machine suffers.
        const Clock::time_point floodEnd = Clock::now() + std::chrono::seconds(c.iSeconds + 30);
        bool bWithinBounds = true;
        while (!server.Wait({{"floodsDone", 1}}, 0.25)) {
            const long long llGrowth = memory.Sample();
            const long long llLog = FolderBytes(LogDir());
            if (llGrowth > kMemoryGrowthBound || llLog > kLogFolderBound || Clock::now() > floodEnd) {
                ADD_FAILURE() << "flood stopped after " << server.Count("floodFrames") << " frames: memory grew by "
                              << llGrowth / kMiB << " MiB, the log folder holds " << llLog / kMiB << " MiB";
                bWithinBounds = false;
                ASSERT_TRUE(server.Ok({{"cmd", "flood_stop"}}));
                break;
            }
        }
        const int iFrames = server.Count("floodFrames");

        QJsonObject state{{"Guid", "AFTER-FLOOD"}, {"Progress", 100}, {"State", 2}};
        ASSERT_TRUE(server.Ok({{"cmd", "post_update_status"}, {"records", QJsonArray{state}}}));
        const QRegularExpression handled("^server " + QRegularExpression::escape(strGUID) + ": update progress: ");
        const Clock::time_point postSent = Clock::now();
        const bool bHandled = host.WaitForLine(handled, kPostBound).hasMatch();
        EXPECT_TRUE(bHandled) << "the post after " << iFrames << " frames was not handled in " << kPostBound.count()
                              << " s";
        const long long llPeakGrowth = memory.Sample();
        if (bWithinBounds) {
            EXPECT_LE(llPeakGrowth, kMemoryGrowthBound) << llPeakGrowth / kMiB << " MiB after " << iFrames << " frames";
            EXPECT_LE(FolderBytes(LogDir()), kLogFolderBound);
        }
        // What the run came to, in the test report.
        const std::string strWhat = c.pszWhat;
        RecordProperty(strWhat + ": frames", iFrames);
        RecordProperty(strWhat + ": ms to the post's notification",
                       static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - postSent).count()));
        RecordProperty(strWhat + ": peak memory growth in MiB", static_cast<int>(llPeakGrowth / kMiB));
        ExpectCleanStop(host);
        EXPECT_LE(FolderBytes(LogDir()), kLogFolderBound);
    }
}

// A server's text with a line break and a forged log line in it, and one with other control
// characters: every log call stays one line, and the forged line starts none.
TEST_F(HostileHostTest, TextsFromAServerCannotWriteLinesIntoTheLog) {
    const std::string strForged = "2024-03-01 09:12:44.051 [140213] FATAL zr - InitDatabase error (DBCheckImpl.cpp:57 Check)";
    CHostileServer server;
    ASSERT_TRUE(server.Start());
    CHostProcess host(m_strDataDir, server.GetPort());
    const QString strGUID = WaitForKeys(host);
    ASSERT_FALSE(strGUID.isEmpty());

    QJsonObject state{{"Guid", "INJECTED"}, {"Name", QString::fromStdString("camera 7\n" + strForged)}, {"Progress", 5}};
    ASSERT_TRUE(server.Ok({{"cmd", "post_update_status"}, {"records", QJsonArray{state}}}));
    ASSERT_TRUE(server.Ok({{"cmd", "send_text"}, {"text", QString::fromStdString("junk\r\x1b[2J\x1b[31m" + strForged)}}));
    // Handled in order: once the second post is in, both texts before it were logged.
    ASSERT_TRUE(server.Ok({{"cmd", "post_update_status"}, {"records", QJsonArray{state}}}));
    const QRegularExpression handled("^server " + QRegularExpression::escape(strGUID) + ": update progress: ");
    ASSERT_TRUE(host.WaitForLine(handled).hasMatch());
    ASSERT_TRUE(host.WaitForLine(handled).hasMatch());
    ExpectCleanStop(host);

    const std::vector<std::string> vecLines = LogLines();
    ASSERT_FALSE(vecLines.empty());
    // Each line as a log call writes it: date and time first, a single line, no control
    // characters; the forged entry only inside a line of the call that logged it.
    const QRegularExpression lineStart("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} \\[");
    CLineTally notOfACall("lines that no log call began");
    CLineTally forgedLines("lines forged by the server");
    CLineTally controlled("lines with a carriage return or an escape character");
    size_t nForgedInside = 0;
    for (const std::string& strLine : vecLines) {
        notOfACall.Add(!lineStart.match(QString::fromStdString(strLine)).hasMatch(), strLine);
        forgedLines.Add(strLine.rfind(strForged, 0) == 0, strLine);
        controlled.Add(strLine.find_first_of("\r\x1b") != std::string::npos, strLine);
        const size_t nAt = strLine.find(strForged);
        nForgedInside += nAt != std::string::npos && nAt > 0 ? 1 : 0;
    }
    notOfACall.ExpectNone();
    forgedLines.ExpectNone();
    controlled.ExpectNone();
    // The texts were logged, escaped, inside the lines of the calls that logged them.
    EXPECT_GE(nForgedInside, 2u);
}

}  // namespace
}  // namespace TamberTest
