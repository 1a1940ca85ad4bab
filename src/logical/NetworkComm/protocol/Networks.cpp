/*
 * Converts a device's address list to and from XML.
 */
#include "logical/NetworkComm/protocol/Networks.h"

#include "logical/NetworkComm/protocol/ParseXMLUtil.h"

namespace Tamber {

Networks::Networks(xmlNodePtr pNode) {
    ParseXmlNode(pNode);
}

// Parsing two addresses twice into one object gives four entries.
void Networks::ParseXmlNode(xmlNodePtr pNode) {
    ParseXmlHelper::ReadFields(*this, pNode);
}

xmlNodePtr Networks::BuildXmlNode() const {
    return ParseXmlHelper::WriteFields(*this, "Networks");
}

}  // namespace Tamber
