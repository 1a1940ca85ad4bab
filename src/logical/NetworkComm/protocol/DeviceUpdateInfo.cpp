#include "logical/NetworkComm/protocol/DeviceUpdateInfo.h"

#include "logical/NetworkComm/protocol/FieldComparer.h"
#include "logical/NetworkComm/protocol/ParseXMLUtil.h"

namespace Tamber {

DeviceUpdateInfo::DeviceUpdateInfo(xmlNodePtr pNode) {
    ParseXmlNode(pNode);
}

void DeviceUpdateInfo::ParseXmlNode(xmlNodePtr pNode) {
    ParseXmlHelper::ReadFields(*this, pNode);
}

xmlNodePtr DeviceUpdateInfo::BuildXmlNode() const {
    return ParseXmlHelper::WriteFields(*this, "DeviceUpdateInfo");
}

bool DeviceUpdateInfo::operator==(const DeviceUpdateInfo& other) const {
    return ParseXmlHelper::FieldsEqual(*this, other);
}

}  // namespace Tamber
