#include "QuitSignals.h"

#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// [0] written by the handler, [1] read on the event loop; one byte per signal, its number.
int g_aiSignalPipe[2] = {-1, -1};

void OnQuitSignal(int iSignal) {
    const char c = static_cast<char>(iSignal);
    [[maybe_unused]] const ssize_t nWritten = ::write(g_aiSignalPipe[0], &c, 1);
}

}  // namespace

CQuitSignals::CQuitSignals() : m_pNotifier(nullptr) {
    // Without the pair no handler is installed, and the signals keep the action they had.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_aiSignalPipe) != 0) {
        return;
    }
    m_pNotifier = new QSocketNotifier(g_aiSignalPipe[1], QSocketNotifier::Read, this);
    connect(m_pNotifier, &QSocketNotifier::activated, this, &CQuitSignals::OnSignalled);
    struct sigaction action = {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

// The default actions return before the descriptors close, so a later signal does not write to a
// closed one.
CQuitSignals::~CQuitSignals() {
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    delete m_pNotifier;
    m_pNotifier = nullptr;
    for (int& fd : g_aiSignalPipe) {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
}

void CQuitSignals::OnSignalled() {
    char c = 0;
    if (::read(g_aiSignalPipe[1], &c, 1) == 1) {
        emit Quit(static_cast<unsigned char>(c));
    }
}
