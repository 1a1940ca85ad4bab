/*
 * Starts child programs through QProcess and blocks the calling test, within deadlines, until they
 * print or end as expected. A run gathers standard output as trimmed lines: WaitForLine takes them
 * one at a time while the program lives and Finish takes the rest, so the list stays in order
 * across both. The reference server is driven in lockstep, one command line in and one JSON line
 * out.
 */
#include "ProgramRun.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <csignal>

namespace TamberTest {

CProgramRun::CProgramRun(const QString& strProgram, const QStringList& listArguments,
                         const QProcessEnvironment& environment) {
    m_process.setProcessEnvironment(environment);
    m_process.start(strProgram, listArguments);
    m_bStarted = m_process.waitForStarted(kProgramTimeoutMs);
}

CProgramRun::~CProgramRun() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(kProgramTimeoutMs);
    }
}

bool CProgramRun::WaitForLine(const QRegularExpression& pattern) {
    QDeadlineTimer deadline(kProgramTimeoutMs);
    for (;;) {
        // Buffered lines go first, before the state is looked at, so a line printed just before
        // the program ended is still matched.
        while (m_process.canReadLine()) {
            const QString strLine = QString::fromLocal8Bit(m_process.readLine()).trimmed();
            m_listLines.append(strLine);
            if (pattern.match(strLine).hasMatch()) {
                return true;
            }
        }
        if (m_process.state() == QProcess::NotRunning) {
            // Ended without the line: what it said on standard error tells why.
            m_strError += QString::fromLocal8Bit(m_process.readAllStandardError());
            return false;
        }
        if (deadline.hasExpired()) {
            return false;
        }
        m_process.waitForReadyRead(100);
    }
}

int CProgramRun::Signal(int iSignal) {
    // Once the process has ended processId() is 0, and kill with pid 0 would signal the test's own
    // process group.
    if (m_process.state() != QProcess::NotRunning) {
        ::kill(static_cast<pid_t>(m_process.processId()), iSignal);
    }
    return Finish();
}

int CProgramRun::Finish() {
    if (!m_process.waitForFinished(kProgramTimeoutMs) || m_process.exitStatus() != QProcess::NormalExit) {
        return -1;
    }
    // Output ending in a newline leaves an empty last piece, so "a\n" appends "a" and then "".
    for (const QByteArray& strLine : m_process.readAllStandardOutput().split('\n')) {
        m_listLines.append(QString::fromLocal8Bit(strLine).trimmed());
    }
    m_strError += QString::fromLocal8Bit(m_process.readAllStandardError());
    return m_process.exitCode();
}

CReferenceServerRun::CReferenceServerRun(const QStringList& listOptions) {
    // Port 0 lets the system pick a free port; the "listening" event tells which.
    m_process.start(TAMBER_PYTHON3,
                    QStringList{TAMBER_REFERENCE_SERVER, "--port", "0", "--control", "stdin"} + listOptions);
    if (m_process.waitForStarted(kProgramTimeoutMs)) {
        const QJsonObject listening = ReadLine();
        if (listening.value("event").toString() == "listening") {
            m_usPort = static_cast<uint16_t>(listening.value("port").toInt());
        }
    }
}

CReferenceServerRun::~CReferenceServerRun() {
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(kProgramTimeoutMs)) {
        m_process.kill();
        m_process.waitForFinished(kProgramTimeoutMs);
    }
}

QJsonObject CReferenceServerRun::Command(const QByteArray& strCommand) {
    m_process.write(strCommand + "\n");
    return ReadLine();
}

QJsonObject CReferenceServerRun::ReadLine() {
    QDeadlineTimer deadline(kProgramTimeoutMs);
    while (!m_process.canReadLine() && !deadline.hasExpired() && m_process.state() == QProcess::Running) {
        m_process.waitForReadyRead(100);
    }
    // After a time-out or an early exit there is no complete JSON line, and parsing then gives an
    // empty object.
    return QJsonDocument::fromJson(m_process.readLine()).object();
}

bool HasSanitizerReport(const QString& strError) { return strError.contains("Sanitizer"); }

}  // namespace TamberTest
