#pragma once

#include <functional>

#include "orvanedesk/IAbstractUpgradeServerManagerObserver.h"

// Prints the manager's notifications (on the notification loop) and hands each on.
class CManagerObserver : public orvanedesk::IAbstractUpgradeServerManagerObserver {
public:
    using Handler = std::function<void(const Param&)>;

    explicit CManagerObserver(Handler handler);
    ~CManagerObserver() override;

    void UpdateUpgradeServerManagerState(const Param& stParam) override;

private:
    const Handler m_handler;
};
