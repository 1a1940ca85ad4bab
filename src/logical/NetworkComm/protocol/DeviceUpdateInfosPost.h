#pragma once

#include <libxml/tree.h>
#include <memory>
#include <string>
#include <vector>

#include "logical/NetworkComm/protocol/DeviceUpdateInfo.h"
#include "logical/NetworkComm/protocol/IPackContent.h"

namespace Tamber {

// Element "DeviceUpdateInfosPost": the server's post of devices that need an update.
struct DeviceUpdateInfosPost : public IPackContent {
    explicit DeviceUpdateInfosPost(xmlNodePtr pNode = nullptr);

    // Appends the "DeviceUpdateInfo" children; the list is not cleared first.
    void ParseXmlNode(xmlNodePtr pNode) override;
    xmlNodePtr BuildXmlNode() const override;
    std::string GetNodeName() const override;

    // The same entry objects, position by position.
    bool operator==(const DeviceUpdateInfosPost& other) const;

    // The wire elements in their order, for the reader, the writer and the comparison.
    template <class Visitor, class... Self>
    static void VisitFields(Visitor& visitor, Self&... self) {
        visitor.List("DeviceUpdateInfo", self.DeviceUpdateInfoList...);
    }

    std::vector<std::shared_ptr<DeviceUpdateInfo>> DeviceUpdateInfoList;
};

}  // namespace Tamber
