#include "logical/NetworkComm/protocol/SetDevUpdateReqs.h"

#include "logical/NetworkComm/protocol/FieldComparer.h"
#include "logical/NetworkComm/protocol/ParseXMLUtil.h"

namespace Tamber {

SetDevUpdateReqs::SetDevUpdateReqs(xmlNodePtr pNode) {
    SetDevUpdateReqs::ParseXmlNode(pNode);
}

void SetDevUpdateReqs::ParseXmlNode(xmlNodePtr pNode) {
    ParseXmlHelper::ReadFields(*this, pNode);
}

xmlNodePtr SetDevUpdateReqs::BuildXmlNode() const {
    return ParseXmlHelper::WriteFields(*this, "SetDevUpdateReqs");
}

std::string SetDevUpdateReqs::GetNodeName() const {
    return "SetDevUpdateReqs";
}

bool SetDevUpdateReqs::operator==(const SetDevUpdateReqs& other) const {
    return ParseXmlHelper::FieldsEqual(*this, other);
}

}  // namespace Tamber
