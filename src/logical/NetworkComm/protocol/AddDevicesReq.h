#pragma once

#include <libxml/tree.h>
#include <memory>
#include <string>
#include <vector>

#include "logical/NetworkComm/protocol/IPackContent.h"
#include "logical/NetworkComm/protocol/Networks.h"

namespace Tamber {

// Element "AddDevicesReq": the devices that the host has, one "Device" child each.
struct AddDevicesReq : public IPackContent {
    // Element "Device": one device, its login already encrypted and base64-encoded.
    struct Device {
        explicit Device(xmlNodePtr pNode = nullptr);

        void ParseXmlNode(xmlNodePtr pNode);
        xmlNodePtr BuildXmlNode() const;

        // The texts equal and the same network entry objects.
        bool operator==(const Device& other) const;

        // The wire elements in their order, for the reader, the writer and the comparison.
        template <class Visitor, class... Self>
        static void VisitFields(Visitor& visitor, Self&... self) {
            visitor.Text("Name", self.Name...);
            visitor.Text("Guid", self.Guid...);
            visitor.Text("UserName", self.UserName...);
            visitor.Text("Pwd", self.Pwd...);
            visitor.Nested("Networks", self.Networks...);
        }

        std::string Name;
        std::string Guid;
        std::string UserName;
        std::string Pwd;
        Tamber::Networks Networks;
    };

    explicit AddDevicesReq(xmlNodePtr pNode = nullptr);

    // Appends the "Device" children; the list is not cleared first.
    void ParseXmlNode(xmlNodePtr pNode) override;
    xmlNodePtr BuildXmlNode() const override;
    std::string GetNodeName() const override;

    // The same entry objects, position by position.
    bool operator==(const AddDevicesReq& other) const;

    // The wire elements in their order, for the reader, the writer and the comparison.
    template <class Visitor, class... Self>
    static void VisitFields(Visitor& visitor, Self&... self) {
        visitor.List("Device", self.DeviceList...);
    }

    std::vector<std::shared_ptr<Device>> DeviceList;
};

}  // namespace Tamber
