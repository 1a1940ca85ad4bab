#pragma once

#include <memory>
#include <string>
#include <vector>

#include "logical/NetworkComm/protocol/CMessage.h"
#include "logical/NetworkComm/protocol/DHShareKeyReq.h"
#include "logical/NetworkComm/protocol/MessageMetaCode.h"
#include "orvanedesk/AddDeviceParam.h"
#include "orvanedesk/DevUpdateParam.h"

namespace Tamber {

// Builds the plug-in's requests and reads the server's messages. Holds no data, so its one
// object (Corvel::CSingleton<CProtocolHelper>::Instance) needs no lock.
class CProtocolHelper {
public:
    static const int32_t kAddDevicesBatchSize = 500;
    static const int32_t kDevUpdateBatchSize = 100;

    CProtocolHelper() {}
    ~CProtocolHelper() {}

    // "EXCHANGE_PUBLICKEY" with a copy of the caller's key request; never null.
    std::shared_ptr<CMessage> BuildExchangePublicKeyReq(const DHShareKeyReq& stRequest,
                                                        const std::string& strToken) const;

    // "NOTIFY_DEVICE_ADD" requests of at most 500 devices each, logins already encrypted; all
    // carry the same token, data key and security id. Empty for an empty list.
    std::vector<std::shared_ptr<CMessage>> BuildAddDevicesReqs(
        const std::vector<orvanedesk::AddDeviceParam>& vecDevices, const std::string& strToken,
        const std::string& strDataKey, const std::string& strSecuID) const;
    // The same, taking the devices' texts over instead of copying them.
    std::vector<std::shared_ptr<CMessage>> BuildAddDevicesReqs(std::vector<orvanedesk::AddDeviceParam>&& vecDevices,
                                                               const std::string& strToken,
                                                               const std::string& strDataKey,
                                                               const std::string& strSecuID) const;
    // One "NOTIFY_DEVICE_ADD" request of one batch (at most 500 devices, logins already
    // encrypted), taking the devices' texts over and leaving the batch empty, its room freed;
    // null for an empty batch. For a sender that
    // builds each request only once the one before it has gone.
    std::shared_ptr<CMessage> BuildAddDevicesReq(std::vector<orvanedesk::AddDeviceParam>&& vecBatch,
                                                 const std::string& strToken, const std::string& strDataKey,
                                                 const std::string& strSecuID) const;

    // One "NOTIFY_DEVICE_DEL" request for all the GUIDs; null for an empty list.
    std::shared_ptr<CMessage> BuildDelDevicesReq(const std::vector<std::string>& vecGuids) const;

    // "SET_DEVICE_UPDATE" requests of at most 100 orders each. Empty for an empty list.
    std::vector<std::shared_ptr<CMessage>> BuildSetDevUpdateReqs(
        const std::vector<orvanedesk::DevUpdateParam>& vecOrders) const;
    // One "SET_DEVICE_UPDATE" request of one batch (at most 100 orders) with its own token,
    // taking the orders' texts over and leaving the batch empty, its room freed; null for an
    // empty batch.
    std::shared_ptr<CMessage> BuildSetDevUpdateReq(std::vector<orvanedesk::DevUpdateParam>&& vecBatch) const;

    // The codes of a received text; {0, 0} when it is not a readable "Message" document.
    MessageMetaCode ParseMessageMeta(const std::string& strText) const;

    // The received message with the pack record that fits its type and command; null when the
    // text is not a "Message" document or its type and command do not go together.
    std::shared_ptr<CMessage> ParseMessage(const std::string& strText) const;
};

}  // namespace Tamber
