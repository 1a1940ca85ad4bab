#pragma once

#include <QString>
#include <functional>
#include <string>

#include "orvanedesk/IAbstractUpgradeServer.h"
#include "orvanedesk/IAbstractUpgradeServerObserver.h"

// Prints the notifications of one upgrade server (on the notification loop) and hands each on.
// The server object must outlive the observer's time on its list.
class CServerObserver : public orvanedesk::IAbstractUpgradeServerObserver {
public:
    using Handler = std::function<void(orvanedesk::IAbstractUpgradeServer&, const Param&)>;

    CServerObserver(orvanedesk::IAbstractUpgradeServer& server, Handler handler);
    ~CServerObserver() override;

    void UpdateUpgradeServerState(const Param& stParam) override;

private:
    QString Describe(const Param& stParam) const;

    orvanedesk::IAbstractUpgradeServer& m_server;
    const std::string m_strGUID;
    const Handler m_handler;
};
