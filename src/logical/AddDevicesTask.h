/*
 * Binds the shared list task to CUpgradeServer::AddDevices, with one AddDeviceParam for each
 * device in the list.
 */
#pragma once

#include "logical/ServerListTask.h"
#include "orvanedesk/AddDeviceParam.h"

namespace Tamber {
namespace details {

class CAddDevicesTask : public CServerListTask<orvanedesk::AddDeviceParam, &CUpgradeServer::AddDevices> {
public:
    using CServerListTask::CServerListTask;
};

}  // namespace details
}  // namespace Tamber
