#include "logical/NetworkComm/protocol/DeviceUpdateInfosPost.h"

#include "logical/NetworkComm/protocol/FieldComparer.h"
#include "logical/NetworkComm/protocol/ParseXMLUtil.h"

namespace Tamber {

DeviceUpdateInfosPost::DeviceUpdateInfosPost(xmlNodePtr pNode) {
    DeviceUpdateInfosPost::ParseXmlNode(pNode);
}

void DeviceUpdateInfosPost::ParseXmlNode(xmlNodePtr pNode) {
    ParseXmlHelper::ReadFields(*this, pNode);
}

xmlNodePtr DeviceUpdateInfosPost::BuildXmlNode() const {
    return ParseXmlHelper::WriteFields(*this, "DeviceUpdateInfosPost");
}

// Must match the name in BuildXmlNode, or Pack would not find the record it wrote.
std::string DeviceUpdateInfosPost::GetNodeName() const {
    return "DeviceUpdateInfosPost";
}

bool DeviceUpdateInfosPost::operator==(const DeviceUpdateInfosPost& other) const {
    return ParseXmlHelper::FieldsEqual(*this, other);
}

}  // namespace Tamber
