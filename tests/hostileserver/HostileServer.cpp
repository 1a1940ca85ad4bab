/*
 * Runs the server as a child process and talks to it in JSON lines: a command goes to its standard
 * input, and the next line of its standard output is taken as the reply. Start has to succeed
 * before any command, because it reads the line that reports the port. Replies are matched to
 * commands by order alone, so there is one command at a time.
 */
#include "HostileServer.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <algorithm>
#include <cmath>

namespace TamberTest {

CHostileServer::CHostileServer(const QStringList& listOptions) : m_listOptions(listOptions) {}

CHostileServer::~CHostileServer() {
    if (m_process.state() == QProcess::NotRunning) {
        return;
    }
    // It ends when its control input does.
    m_process.closeWriteChannel();
    // The second wait lets QProcess see the killed child end before the member is destroyed.
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
}

bool CHostileServer::Start() {
    // Error output goes to the test's own, so ReadLine meets standard output alone.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(TAMBER_PYTHON3, QStringList{TAMBER_HOSTILE_SERVER} + m_listOptions);
    if (!m_process.waitForStarted(30000)) {
        return false;
    }
    QByteArray strLine;
    if (!ReadLine(strLine, 30000)) {
        return false;
    }
    const QJsonObject event = QJsonDocument::fromJson(strLine).object();
    // A line that is not JSON, or has no numeric port, gives 0 here and so false below.
    m_usPort = static_cast<uint16_t>(event.value("port").toInt());
    return event.value("event").toString() == "listening" && m_usPort != 0;
}

bool CHostileServer::ReadLine(QByteArray& strLine, int iTimeoutMs) {
    QDeadlineTimer deadline(iTimeoutMs);
    // Buffered lines are looked for first, so a last line is still delivered after the process
    // ended.
    while (!m_process.canReadLine()) {
        if (deadline.hasExpired() || m_process.state() != QProcess::Running) {
            return false;
        }
        m_process.waitForReadyRead(static_cast<int>(std::min<qint64>(deadline.remainingTime(), 100)));
    }
    strLine = m_process.readLine();
    return true;
}

QJsonObject CHostileServer::Command(const QJsonObject& command, int iTimeoutSeconds) {
    const QByteArray strLine = QJsonDocument(command).toJson(QJsonDocument::Compact) + "\n";
    if (m_process.write(strLine) != strLine.size() || !m_process.waitForBytesWritten(10000)) {
        return QJsonObject();
    }
    QByteArray strReply;
    if (!ReadLine(strReply, iTimeoutSeconds * 1000)) {
        return QJsonObject();
    }
    return QJsonDocument::fromJson(strReply).object();
}

bool CHostileServer::Wait(std::initializer_list<std::pair<const char*, int>> until, double dTimeoutSeconds) {
    QJsonObject counts;
    for (const auto& count : until) {
        counts.insert(count.first, count.second);
    }
    // The reply gets longer than the server's own wait: 2.5 seconds become 3 + 30 = 33, which
    // leaves time for a time-out to be answered.
    const QJsonObject reply = Command({{"cmd", "wait"}, {"until", counts}, {"timeout", dTimeoutSeconds}},
                                      static_cast<int>(std::ceil(dTimeoutSeconds)) + 30);
    return reply.value("ok").toBool();
}

QJsonObject CHostileServer::Report() { return Command({{"cmd", "report"}}); }

int CHostileServer::Count(const char* pszName) { return Report().value("counts").toObject().value(pszName).toInt(); }

}  // namespace TamberTest
