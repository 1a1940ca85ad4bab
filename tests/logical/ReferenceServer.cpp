/*
 * Runs a Python server as a child process and talks to it over two pipes, one JSON object per
 * line. Start spawns it and waits for its "listening" event, which carries the port; Command then
 * writes a line and takes the next line read as its reply, and the waiting and report calls are
 * built on that. Replies are matched by order alone, so commands go one at a time. ReadLine keeps
 * bytes beyond the current line in m_strPending for the next call. Stop closes the child's input,
 * waits for its exit and also runs from the destructor.
 */
#include "ReferenceServer.h"

#include <QJsonDocument>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace TamberTest {

CReferenceServer::~CReferenceServer() { Stop(); }

bool CReferenceServer::Start() {
    int aiIn[2];
    int aiOut[2];
    if (pipe(aiIn) != 0 || pipe(aiOut) != 0) {
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, aiIn[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, aiOut[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, aiIn[1]);
    posix_spawn_file_actions_addclose(&actions, aiOut[0]);
    // Writable arrays are used because posix_spawn takes its arguments as char* without const.
    char szPython[] = TAMBER_PYTHON3;
    char szScript[] = TAMBER_REFERENCE_SERVER;
    char szPortOption[] = "--port";
    // Port 0 lets the system choose a free port; the real number comes back in the listening
    // event.
    char szPort[] = "0";
    char* apszArgs[] = {szPython, szScript, szPortOption, szPort, nullptr};
    const int iSpawned = posix_spawn(&m_pid, szPython, &actions, nullptr, apszArgs, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The child's ends are closed here so that reading m_fdOut reports the end of output once the
    // child has exited.
    close(aiIn[0]);
    close(aiOut[1]);
    // The descriptors are stored before the spawn result is checked, so Stop can close them after
    // a failed start too.
    m_fdIn = aiIn[1];
    m_fdOut = aiOut[0];
    if (iSpawned != 0) {
        // The pid is not meaningful after a failed spawn; -1 keeps Stop from waiting for or
        // killing some other process.
        m_pid = -1;
        return false;
    }
    std::string strLine;
    if (!ReadLine(strLine, 30000)) {
        return false;
    }
    const QJsonObject event = QJsonDocument::fromJson(QByteArray::fromStdString(strLine)).object();
    if (event.value("event").toString() != "listening") {
        return false;
    }
    // A missing or non-numeric port reads as 0, which the return value treats as a failed start.
    m_usPort = static_cast<uint16_t>(event.value("port").toInt());
    return m_usPort != 0;
}

// Each member is reset once it is released, so a second call does nothing. The output pipe is
// closed last, so the server can still write while it shuts down.
void CReferenceServer::Stop() {
    if (m_fdIn >= 0) {
        close(m_fdIn);  // the server stops when its control input ends
        m_fdIn = -1;
    }
    if (m_pid > 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int iStatus = 0;
        // With WNOHANG the result is 0 only while the child still runs; an exit or an error ends
        // the loop. After ten seconds the child is killed and then reaped, so no zombie stays
        // behind.
        while (waitpid(m_pid, &iStatus, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(m_pid, SIGKILL);
                waitpid(m_pid, &iStatus, 0);
                break;
            }
            pollfd stPoll{m_fdOut, POLLIN, 0};
            poll(&stPoll, 1, 50);  // drains nothing; only paces the wait for the exit
        }
        m_pid = -1;
    }
    if (m_fdOut >= 0) {
        close(m_fdOut);
        m_fdOut = -1;
    }
}

bool CReferenceServer::ReadLine(std::string& strLine, int iTimeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(iTimeoutMs);
    for (;;) {
        // Buffered text is searched before the clock is checked, so a complete line is returned
        // even when no time is left. With "a\nb" pending, the call returns "a" and keeps "b".
        const size_t nEnd = m_strPending.find('\n');
        if (nEnd != std::string::npos) {
            strLine = m_strPending.substr(0, nEnd);
            m_strPending.erase(0, nEnd + 1);
            return true;
        }
        // The remaining time is worked out again on every pass, so neither partial lines nor
        // interrupted polls extend the total limit.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd stPoll{m_fdOut, POLLIN, 0};
        const int iReady = poll(&stPoll, 1, static_cast<int>(left.count()));
        if (iReady < 0 && errno == EINTR) {
            continue;
        }
        if (iReady <= 0) {
            return false;
        }
        char szBuffer[4096];
        const ssize_t nRead = read(m_fdOut, szBuffer, sizeof(szBuffer));
        // Zero means that the server closed its output; a partial line in m_strPending is then not
        // returned.
        if (nRead <= 0) {
            return false;
        }
        m_strPending.append(szBuffer, static_cast<size_t>(nRead));
    }
}

QJsonObject CReferenceServer::Command(const QJsonObject& command, int iTimeoutSeconds) {
    // Compact output contains no line breaks, so the newline added here is the only one and ends
    // the command.
    const std::string strLine = QJsonDocument(command).toJson(QJsonDocument::Compact).toStdString() + "\n";
    if (m_fdIn < 0 || write(m_fdIn, strLine.data(), strLine.size()) != static_cast<ssize_t>(strLine.size())) {
        return QJsonObject();
    }
    std::string strReply;
    if (!ReadLine(strReply, iTimeoutSeconds * 1000)) {
        return QJsonObject();
    }
    return QJsonDocument::fromJson(QByteArray::fromStdString(strReply)).object();
}

bool CReferenceServer::WaitCounts(const QJsonObject& until, int iTimeoutSeconds) {
    const QJsonObject reply =
        Command({{"cmd", "wait"}, {"until", until}, {"timeout", iTimeoutSeconds}}, iTimeoutSeconds + 30);
    return reply.value("ok").toBool();
}

QJsonObject CReferenceServer::Report() { return Command({{"cmd", "report"}}).value("report").toObject(); }

QJsonObject CReferenceServer::Counts() { return Report().value("counts").toObject(); }

}  // namespace TamberTest
