#include "logical/NetworkComm/protocol/Network.h"

#include "logical/NetworkComm/protocol/FieldComparer.h"
#include "logical/NetworkComm/protocol/ParseXMLUtil.h"

namespace Tamber {

Network::Network(xmlNodePtr pNode) {
    ParseXmlNode(pNode);
}

void Network::ParseXmlNode(xmlNodePtr pNode) {
    ParseXmlHelper::ReadFields(*this, pNode);
}

xmlNodePtr Network::BuildXmlNode() const {
    return ParseXmlHelper::WriteFields(*this, "Network");
}

bool Network::operator==(const Network& other) const {
    return ParseXmlHelper::FieldsEqual(*this, other);
}

}  // namespace Tamber
