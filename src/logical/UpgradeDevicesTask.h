#pragma once

#include "logical/ServerListTask.h"
#include "orvanedesk/DevUpdateParam.h"

namespace Tamber {
namespace details {

class CUpgradeDevicesTask : public CServerListTask<orvanedesk::DevUpdateParam, &CUpgradeServer::UpgradeDevices> {
public:
    using CServerListTask::CServerListTask;
};

}  // namespace details
}  // namespace Tamber
