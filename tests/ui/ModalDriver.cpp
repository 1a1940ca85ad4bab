#include "ModalDriver.h"

namespace TamberTest {

namespace {

const int kTickMs = 10;

}  // namespace

CModalDriver::CModalDriver(Action fnAction) : m_fnAction(std::move(fnAction)), m_iTicksLeft(kGiveUpMs / kTickMs) {
    QObject::connect(&m_timer, &QTimer::timeout, [this] { OnTick(); });
    m_timer.start(kTickMs);
}

CModalDriver::~CModalDriver() { m_timer.stop(); }

void CModalDriver::OnTick() {
    // Stopped while the action runs: it may run an event loop of its own.
    m_timer.stop();
    QWidget* pModal = QApplication::activeModalWidget();
    if (pModal != nullptr && m_fnAction(pModal)) {
        m_bActed = true;
        return;
    }
    if (--m_iTicksLeft > 0) {
        m_timer.start(kTickMs);
    } else if (pModal != nullptr) {
        pModal->close();
    }
}

}  // namespace TamberTest
