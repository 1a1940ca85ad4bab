#pragma once

#include <libxml/tree.h>
#include <memory>
#include <string>
#include <vector>

#include "logical/NetworkComm/protocol/IPackContent.h"

namespace Tamber {

// Element "DelDevicesReq": the deleted devices, one "Device" child each.
struct DelDevicesReq : public IPackContent {
    // Element "Device": one deleted device; the plug-in sets only its GUID.
    struct Device {
        explicit Device(xmlNodePtr pNode = nullptr);

        void ParseXmlNode(xmlNodePtr pNode);
        xmlNodePtr BuildXmlNode() const;

        // Every field equal.
        bool operator==(const Device& other) const;

        // The wire elements in their order, for the reader, the writer and the comparison.
        template <class Visitor, class... Self>
        static void VisitFields(Visitor& visitor, Self&... self) {
            visitor.Text("Name", self.Name...);
            visitor.Text("Guid", self.Guid...);
        }

        std::string Name;
        std::string Guid;
    };

    explicit DelDevicesReq(xmlNodePtr pNode = nullptr);

    // Appends the "Device" children; the list is not cleared first.
    void ParseXmlNode(xmlNodePtr pNode) override;
    xmlNodePtr BuildXmlNode() const override;
    std::string GetNodeName() const override;

    // The same entry objects, position by position.
    bool operator==(const DelDevicesReq& other) const;

    // The wire elements in their order, for the reader, the writer and the comparison.
    template <class Visitor, class... Self>
    static void VisitFields(Visitor& visitor, Self&... self) {
        visitor.List("Device", self.DeviceList...);
    }

    std::vector<std::shared_ptr<Device>> DeviceList;
};

}  // namespace Tamber
