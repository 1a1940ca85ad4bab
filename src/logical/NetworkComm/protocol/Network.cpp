/*
 * Converts one device address to and from XML, taking "Ip" before "Port" although the members are
 * declared the other way round.
 */
#include "logical/NetworkComm/protocol/Network.h"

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

}  // namespace Tamber
