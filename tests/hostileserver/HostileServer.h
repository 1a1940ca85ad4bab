#pragma once

// The hostile upgrade server (hostile_server.py) as a child process of Debian's python3,
// driven through its JSON-line control on standard input and output:
//
//   TamberTest::CHostileServer server;
//   ASSERT_TRUE(server.Start());
//   ASSERT_TRUE(server.Ok({{"cmd", "behave"}, {"stallAfterAdds", 1}}));
//   ASSERT_TRUE(server.Wait({{"addRequests", 1}}));
//
// Used from the thread that made it (it owns a QProcess; the process needs a QCoreApplication).

#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

namespace TamberTest {

class CHostileServer {
public:
    // The server's own options, e.g. {"--handshake", "http"}.
    explicit CHostileServer(const QStringList& listOptions = QStringList());
    ~CHostileServer();
    CHostileServer(const CHostileServer&) = delete;
    CHostileServer& operator=(const CHostileServer&) = delete;

    // Starts it on a free loopback port; false when it did not report listening.
    bool Start();
    uint16_t GetPort() const { return m_usPort; }

    // One command and its reply; an empty object when no reply came in time.
    QJsonObject Command(const QJsonObject& command, int iTimeoutSeconds = 60);
    bool Ok(const QJsonObject& command) { return Command(command).value("ok").toBool(); }
    // Waits until every named count reached its value; false on time-out.
    bool Wait(std::initializer_list<std::pair<const char*, int>> until, double dTimeoutSeconds = 30);
    QJsonObject Report();
    int Count(const char* pszName);

private:
    bool ReadLine(QByteArray& strLine, int iTimeoutMs);

    const QStringList m_listOptions;
    QProcess m_process;
    uint16_t m_usPort = 0;
};

}  // namespace TamberTest
