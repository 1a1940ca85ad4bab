#include "logical/NetworkComm/protocol/DHShareKeyReq.h"

#include "logical/NetworkComm/protocol/FieldComparer.h"
#include "logical/NetworkComm/protocol/ParseXMLUtil.h"

namespace Tamber {

DHShareKeyReq::DHShareKeyReq(xmlNodePtr pNode) {
    DHShareKeyReq::ParseXmlNode(pNode);
}

void DHShareKeyReq::ParseXmlNode(xmlNodePtr pNode) {
    ParseXmlHelper::ReadFields(*this, pNode);
}

xmlNodePtr DHShareKeyReq::BuildXmlNode() const {
    return ParseXmlHelper::WriteFields(*this, "DHShareKeyReq");
}

std::string DHShareKeyReq::GetNodeName() const {
    return "DHShareKeyReq";
}

bool DHShareKeyReq::operator==(const DHShareKeyReq& other) const {
    return ParseXmlHelper::FieldsEqual(*this, other);
}

}  // namespace Tamber
