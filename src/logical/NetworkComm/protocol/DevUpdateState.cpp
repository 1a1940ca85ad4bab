#include "logical/NetworkComm/protocol/DevUpdateState.h"

#include "logical/NetworkComm/protocol/FieldComparer.h"
#include "logical/NetworkComm/protocol/ParseXMLUtil.h"

namespace Tamber {

DevUpdateState::DevUpdateState(xmlNodePtr pNode) {
    ParseXmlNode(pNode);
}

void DevUpdateState::ParseXmlNode(xmlNodePtr pNode) {
    ParseXmlHelper::ReadFields(*this, pNode);
}

xmlNodePtr DevUpdateState::BuildXmlNode() const {
    return ParseXmlHelper::WriteFields(*this, "DevUpdateState");
}

bool DevUpdateState::operator==(const DevUpdateState& other) const {
    return ParseXmlHelper::FieldsEqual(*this, other);
}

}  // namespace Tamber
