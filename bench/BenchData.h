#pragma once

// The data the benchmarks send and read: a host's device list and a server's post of update
// states, with texts of the lengths that real ones have.

#include <cstddef>
#include <string>
#include <vector>

#include "orvanedesk/AddDeviceParam.h"

namespace TamberBench {

constexpr size_t kDevices = 10000;
// NOTIFY_DEVICE_ADD requests of at most 500 devices each.
constexpr size_t kDeviceListDocuments = 20;

// nDevices cameras, each with a GUID text, a name, an address, a port and a login.
std::vector<orvanedesk::AddDeviceParam> MakeDevices(size_t nDevices);

// The text of a NOTIFY_DEVICE_UPDATE_STATUS post of nStates states, as the transport hands it
// over (no trailing zero byte).
std::string MakeStatesPost(size_t nStates);

}  // namespace TamberBench
