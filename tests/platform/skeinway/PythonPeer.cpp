#include "PythonPeer.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace {

constexpr int kStartTimeoutMs = 30000;

// Reads one line from the child's stdout; false on time-out or end of file.
bool ReadLine(int fd, std::string& strLine, int iTimeoutMs) {
    // One deadline for the whole line: each poll gets just the time that is left, so a slow
    // trickle of bytes or a signal cannot extend the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(iTimeoutMs);
    strLine.clear();
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd stPoll{fd, POLLIN, 0};
        const int iReady = poll(&stPoll, 1, static_cast<int>(left.count()));
        if (iReady < 0 && errno == EINTR) continue;
        if (iReady <= 0) return false;
        char c = 0;
        const ssize_t n = read(fd, &c, 1);
        if (n <= 0) return false;
        if (c == '\n') return true;
        strLine += c;
    }
}

}  // namespace

CPythonPeer::CPythonPeer() : m_strScript(SKEINWAY_PEER_SCRIPT) {}

CPythonPeer::CPythonPeer(std::string strScript) : m_strScript(std::move(strScript)) {}

CPythonPeer::~CPythonPeer() { Kill(); }

bool CPythonPeer::Start(const std::string& strHost, uint16_t usPort, const std::vector<std::string>& vecExtraArgs) {
    Kill();
    int aiPipe[2];
    if (pipe(aiPipe) != 0) return false;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, aiPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, aiPipe[0]);
    posix_spawn_file_actions_addclose(&actions, aiPipe[1]);

    const std::string strPort = std::to_string(usPort);
    std::vector<std::string> vecArgs = {TAMBER_PYTHON3, m_strScript, "--host", strHost, "--port", strPort};
    vecArgs.insert(vecArgs.end(), vecExtraArgs.begin(), vecExtraArgs.end());
    std::vector<char*> vecArgv;
    for (auto& strArg : vecArgs) vecArgv.push_back(strArg.data());
    vecArgv.push_back(nullptr);

    pid_t pid = -1;
    const int iSpawn = posix_spawn(&pid, TAMBER_PYTHON3, &actions, nullptr, vecArgv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(aiPipe[1]);
    if (iSpawn != 0) {
        close(aiPipe[0]);
        return false;
    }
    m_pid = pid;
    m_fdOut = aiPipe[0];

    std::string strLine;
    if (!ReadLine(m_fdOut, strLine, kStartTimeoutMs) || strLine.rfind("PORT ", 0) != 0) {
        Kill();
        return false;
    }
    m_usPort = static_cast<uint16_t>(std::atoi(strLine.c_str() + 5));
    return m_usPort != 0;
}

void CPythonPeer::Kill() {
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        int iStatus = 0;
        // Reaps the child so that no zombie stays behind; a signal that interrupts the wait only
        // repeats it.
        while (waitpid(m_pid, &iStatus, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
    }
    if (m_fdOut >= 0) {
        close(m_fdOut);
        m_fdOut = -1;
    }
}

void CPythonPeer::Pause() {
    if (m_pid > 0) kill(m_pid, SIGSTOP);
}

void CPythonPeer::Resume() {
    if (m_pid > 0) kill(m_pid, SIGCONT);
}
