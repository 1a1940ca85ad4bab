#include "logical/NetworkComm/protocol/NotifyDevUpdateStates.h"

#include "logical/NetworkComm/protocol/FieldComparer.h"
#include "logical/NetworkComm/protocol/ParseXMLUtil.h"

namespace Tamber {

NotifyDevUpdateStates::NotifyDevUpdateStates(xmlNodePtr pNode) {
    NotifyDevUpdateStates::ParseXmlNode(pNode);
}

void NotifyDevUpdateStates::ParseXmlNode(xmlNodePtr pNode) {
    ParseXmlHelper::ReadFields(*this, pNode);
}

xmlNodePtr NotifyDevUpdateStates::BuildXmlNode() const {
    return ParseXmlHelper::WriteFields(*this, "NotifyDevUpdateStates");
}

// Pack::ParseXmlNode finds the record by this name, so keep it equal to BuildXmlNode's.
std::string NotifyDevUpdateStates::GetNodeName() const {
    return "NotifyDevUpdateStates";
}

bool NotifyDevUpdateStates::operator==(const NotifyDevUpdateStates& other) const {
    return ParseXmlHelper::FieldsEqual(*this, other);
}

}  // namespace Tamber
