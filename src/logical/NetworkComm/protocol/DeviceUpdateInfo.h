#pragma once

#include <cstdint>
#include <libxml/tree.h>
#include <string>

#include "logical/NetworkComm/protocol/History.h"

namespace Tamber {

// Element "DeviceUpdateInfo": one update that the server offers for one device.
struct DeviceUpdateInfo {
    explicit DeviceUpdateInfo(xmlNodePtr pNode = nullptr);

    void ParseXmlNode(xmlNodePtr pNode);
    xmlNodePtr BuildXmlNode() const;

    // Every field equal, those of the History included.
    bool operator==(const DeviceUpdateInfo& other) const;

    // The wire elements in their order, for the reader, the writer and the comparison.
    template <class Visitor, class... Self>
    static void VisitFields(Visitor& visitor, Self&... self) {
        visitor.Text("Name", self.Name...);
        visitor.Text("Guid", self.Guid...);
        visitor.Int("ID", self.ID...);
        visitor.Text("UpdatePackageName", self.UpdatePackageName...);
        visitor.Text("UpdateDescription", self.UpdateDescription...);
        visitor.Text("UpdatePackageVersion", self.UpdatePackageVersion...);
        visitor.Nested("History", self.History...);
    }

    std::string Name;
    std::string Guid;
    int32_t ID = 0;
    std::string UpdatePackageName;
    std::string UpdateDescription;
    std::string UpdatePackageVersion;
    Tamber::History History;
};

}  // namespace Tamber
