#include "logical/NetworkComm/protocol/DelDevicesReq.h"

#include "logical/NetworkComm/protocol/FieldComparer.h"
#include "logical/NetworkComm/protocol/ParseXMLUtil.h"

namespace Tamber {

DelDevicesReq::Device::Device(xmlNodePtr pNode) {
    ParseXmlNode(pNode);
}

void DelDevicesReq::Device::ParseXmlNode(xmlNodePtr pNode) {
    ParseXmlHelper::ReadFields(*this, pNode);
}

xmlNodePtr DelDevicesReq::Device::BuildXmlNode() const {
    return ParseXmlHelper::WriteFields(*this, "Device");
}

bool DelDevicesReq::Device::operator==(const Device& other) const {
    return ParseXmlHelper::FieldsEqual(*this, other);
}

DelDevicesReq::DelDevicesReq(xmlNodePtr pNode) {
    DelDevicesReq::ParseXmlNode(pNode);
}

// The list grows with each call: parsing an element with two devices twice on one object leaves
// four entries.
void DelDevicesReq::ParseXmlNode(xmlNodePtr pNode) {
    ParseXmlHelper::ReadFields(*this, pNode);
}

xmlNodePtr DelDevicesReq::BuildXmlNode() const {
    return ParseXmlHelper::WriteFields(*this, "DelDevicesReq");
}

std::string DelDevicesReq::GetNodeName() const {
    return "DelDevicesReq";
}

bool DelDevicesReq::operator==(const DelDevicesReq& other) const {
    return ParseXmlHelper::FieldsEqual(*this, other);
}

}  // namespace Tamber
