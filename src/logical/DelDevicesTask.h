/*
 * Binds the shared list task to CUpgradeServer::DelDevices, with the devices given by their GUIDs.
 */
#pragma once

#include <string>

#include "logical/ServerListTask.h"

namespace Tamber {
namespace details {

class CDelDevicesTask : public CServerListTask<std::string, &CUpgradeServer::DelDevices> {
public:
    using CServerListTask::CServerListTask;
};

}  // namespace details
}  // namespace Tamber
