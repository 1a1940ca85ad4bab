#include "logical/NetworkComm/protocol/AddDevicesReq.h"

#include "logical/NetworkComm/protocol/FieldComparer.h"
#include "logical/NetworkComm/protocol/ParseXMLUtil.h"

namespace Tamber {

AddDevicesReq::Device::Device(xmlNodePtr pNode) {
    ParseXmlNode(pNode);
}

void AddDevicesReq::Device::ParseXmlNode(xmlNodePtr pNode) {
    ParseXmlHelper::ReadFields(*this, pNode);
}

xmlNodePtr AddDevicesReq::Device::BuildXmlNode() const {
    return ParseXmlHelper::WriteFields(*this, "Device");
}

bool AddDevicesReq::Device::operator==(const Device& other) const {
    return ParseXmlHelper::FieldsEqual(*this, other);
}

// The class is named because a virtual call in a constructor does not reach an override of a
// derived class.
AddDevicesReq::AddDevicesReq(xmlNodePtr pNode) {
    AddDevicesReq::ParseXmlNode(pNode);
}

void AddDevicesReq::ParseXmlNode(xmlNodePtr pNode) {
    ParseXmlHelper::ReadFields(*this, pNode);
}

xmlNodePtr AddDevicesReq::BuildXmlNode() const {
    return ParseXmlHelper::WriteFields(*this, "AddDevicesReq");
}

std::string AddDevicesReq::GetNodeName() const {
    return "AddDevicesReq";
}

bool AddDevicesReq::operator==(const AddDevicesReq& other) const {
    return ParseXmlHelper::FieldsEqual(*this, other);
}

}  // namespace Tamber
