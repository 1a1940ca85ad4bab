#pragma once

#include <future>
#include <memory>

// Holds the notification loop until Open: the host posts it before it initialises the
// plug-in, so that the notifications of the start-up wait for the host's observers. The
// destructor opens it too.
class CNotifyLoopGate {
public:
    CNotifyLoopGate();
    ~CNotifyLoopGate();
    CNotifyLoopGate(const CNotifyLoopGate&) = delete;
    CNotifyLoopGate& operator=(const CNotifyLoopGate&) = delete;

    void Open();

private:
    std::shared_ptr<std::promise<void>> m_pOpened;
    bool m_bOpen;
};
