#include "logical/NetworkComm/protocol/DHShareKeyRsp.h"

#include "logical/NetworkComm/protocol/FieldComparer.h"
#include "logical/NetworkComm/protocol/ParseXMLUtil.h"

namespace Tamber {

DHShareKeyRsp::DHShareKeyRsp(xmlNodePtr pNode) {
    DHShareKeyRsp::ParseXmlNode(pNode);
}

void DHShareKeyRsp::ParseXmlNode(xmlNodePtr pNode) {
    ParseXmlHelper::ReadFields(*this, pNode);
}

xmlNodePtr DHShareKeyRsp::BuildXmlNode() const {
    return ParseXmlHelper::WriteFields(*this, "DHShareKeyRsp");
}

// Pack::ParseXmlNode looks for a child with this name, so it must equal the name BuildXmlNode
// writes.
std::string DHShareKeyRsp::GetNodeName() const {
    return "DHShareKeyRsp";
}

bool DHShareKeyRsp::operator==(const DHShareKeyRsp& other) const {
    return ParseXmlHelper::FieldsEqual(*this, other);
}

}  // namespace Tamber
