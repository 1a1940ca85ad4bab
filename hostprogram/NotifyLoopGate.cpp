#include "NotifyLoopGate.h"

#include "corvel/MessageLoopForNotify.h"
#include "corvel/Task.h"

namespace {

class CGateTask : public Corvel::CTask {
public:
    explicit CGateTask(std::shared_future<void> opened) : m_opened(std::move(opened)) {}
    void Run() override { m_opened.wait(); }

private:
    std::shared_future<void> m_opened;
};

}  // namespace

CNotifyLoopGate::CNotifyLoopGate() : m_pOpened(std::make_shared<std::promise<void>>()), m_bOpen(false) {
    // When the loop does not run the task is dropped, and there is nothing to hold.
    Corvel::CSingleton<Corvel::CMessageLoopForNotify>::Instance().PostTask(
        new CGateTask(m_pOpened->get_future().share()));
}

CNotifyLoopGate::~CNotifyLoopGate() { Open(); }

void CNotifyLoopGate::Open() {
    if (!m_bOpen) {
        m_bOpen = true;
        m_pOpened->set_value();
    }
}
