#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

// A peer script as a child process, run with Debian's python3: by default the WebSocket server
// stand-in (ws_peer.py). The script takes --host and --port and prints "PORT <n>" once it
// listens.
class CPythonPeer {
public:
    CPythonPeer();
    explicit CPythonPeer(std::string strScript);
    CPythonPeer(const CPythonPeer&) = delete;
    CPythonPeer& operator=(const CPythonPeer&) = delete;
    ~CPythonPeer();

    // Starts the peer on the loopback host and port (0: a free one), with the script's further
    // arguments, and waits until it listens; false when it did not say so within 30 s.
    bool Start(const std::string& strHost = "127.0.0.1", uint16_t usPort = 0,
               const std::vector<std::string>& vecExtraArgs = {});
    // SIGKILL, so the peer goes without any close frame, as a crashed server does.
    void Kill();
    // SIGSTOP / SIGCONT: a server that no longer answers.
    void Pause();
    void Resume();

    uint16_t GetPort() const { return m_usPort; }
    bool IsRunning() const { return m_pid > 0; }

private:
    const std::string m_strScript;
    pid_t m_pid = -1;
    int m_fdOut = -1;
    uint16_t m_usPort = 0;
};
