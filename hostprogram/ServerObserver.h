#pragma once

#include <string>

#include "orvanedesk/IAbstractUpgradeServerObserver.h"

// Prints the notifications of one upgrade server (on the notification loop).
class CServerObserver : public orvanedesk::IAbstractUpgradeServerObserver {
public:
    explicit CServerObserver(const std::string& strGUID);
    ~CServerObserver() override;

    void UpdateUpgradeServerState(const Param& stParam) override;

private:
    const std::string m_strGUID;
};
