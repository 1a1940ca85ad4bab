#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>

// The WebSocket server stand-in (ws_peer.py) as a child process, run with Debian's python3.
class CPythonPeer {
public:
    CPythonPeer() = default;
    CPythonPeer(const CPythonPeer&) = delete;
    CPythonPeer& operator=(const CPythonPeer&) = delete;
    ~CPythonPeer();

    // Starts the peer on the loopback host and port (0: a free one) and waits until it
    // listens; false when it did not say so within 30 s.
    bool Start(const std::string& strHost = "127.0.0.1", uint16_t usPort = 0);
    // SIGKILL, so the peer goes without any close frame, as a crashed server does.
    void Kill();
    // SIGSTOP / SIGCONT: a server that no longer answers.
    void Pause();
    void Resume();

    uint16_t GetPort() const { return m_usPort; }
    bool IsRunning() const { return m_pid > 0; }

private:
    pid_t m_pid = -1;
    int m_fdOut = -1;
    uint16_t m_usPort = 0;
};
