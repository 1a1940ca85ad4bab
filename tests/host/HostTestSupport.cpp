/*
 * Supplies the process-wide Qt application object and loopback port numbers that the tests need.
 */
#include "HostTestSupport.h"

#include <QCoreApplication>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace TamberTest {

void EnsureCoreApplication() {
    if (QCoreApplication::instance() != nullptr) {
        return;
    }
    // QCoreApplication keeps referring to argc and argv for its whole life, so they are static
    // like the object itself.
    static int s_iArgc = 1;
    static char s_szName[] = "tamber-test";
    static char* s_apszArgv[] = {s_szName, nullptr};
    // Kept to the end of the process: the plug-in's objects may outlive any test.
    static QCoreApplication* const s_pApp = new QCoreApplication(s_iArgc, s_apszArgv);
    (void)s_pApp;
}

uint16_t FreeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        return 0;
    }
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port; getsockname then tells which one.
    address.sin_port = 0;
    socklen_t nLength = sizeof(address);
    uint16_t usPort = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &nLength) == 0) {
        usPort = ntohs(address.sin_port);
    }
    ::close(fd);
    // 0 means that a socket call failed. The number is not reserved, since the socket is already
    // closed.
    return usPort;
}

}  // namespace TamberTest
