#pragma once

#include <cstdint>

namespace Tamber {

// The "Type" texts: "REQ", "RSP", "POST"; any other text is kTypeUnknown.
enum MessageType : int32_t {
    kTypeUnknown = 0,
    kTypeReq = 1,
    kTypeRsp = 2,
    kTypePost = 3,
};

// The "Command" texts; any other text is kCommandUnknown.
enum MessageCommand : int32_t {
    kCommandUnknown = 0,
    kCommandExchangePublicKey = 1,     // "EXCHANGE_PUBLICKEY"
    kCommandNotifyDeviceAdd = 2,       // "NOTIFY_DEVICE_ADD"
    kCommandNotifyDeviceDel = 3,       // "NOTIFY_DEVICE_DEL"
    kCommandNotifyDeviceNeedUpdate = 4,  // "NOTIFY_DEVICE_NEEDUPDATE"
    kCommandSetDeviceUpdate = 5,       // "SET_DEVICE_UPDATE"
    kCommandNotifyDeviceUpdateStatus = 6,  // "NOTIFY_DEVICE_UPDATE_STATUS"
};

// The two codes of a message.
struct MessageMetaCode {
    int32_t iType = kTypeUnknown;
    int32_t iCommand = kCommandUnknown;
};

}  // namespace Tamber
