#pragma once

// The reference upgrade server (tests/referenceserver/server.py) as a child process run with
// Debian's python3, driven through its JSON-line control on standard input and output.

#include <QJsonObject>
#include <cstdint>
#include <string>
#include <sys/types.h>

namespace TamberTest {

class CReferenceServer {
public:
    CReferenceServer() = default;
    ~CReferenceServer();
    CReferenceServer(const CReferenceServer&) = delete;
    CReferenceServer& operator=(const CReferenceServer&) = delete;

    // Starts it on a free loopback port; false when it did not report listening.
    bool Start();
    uint16_t GetPort() const { return m_usPort; }

    // One command and its reply; an empty object when no reply came in time.
    QJsonObject Command(const QJsonObject& command, int iTimeoutSeconds = 60);
    // Waits until every named count reached its value; false on time-out.
    bool WaitCounts(const QJsonObject& until, int iTimeoutSeconds = 30);
    QJsonObject Report();
    QJsonObject Counts();

private:
    bool ReadLine(std::string& strLine, int iTimeoutMs);
    void Stop();

    pid_t m_pid = -1;
    int m_fdIn = -1;
    int m_fdOut = -1;
    std::string m_strPending;
    uint16_t m_usPort = 0;
};

}  // namespace TamberTest
