/*
 * Converts the versions a device runs to and from XML and compares them by value.
 */
#include "logical/NetworkComm/protocol/History.h"

#include "logical/NetworkComm/protocol/ParseXMLUtil.h"

namespace Tamber {

History::History(xmlNodePtr pNode) {
    ParseXmlNode(pNode);
}

void History::ParseXmlNode(xmlNodePtr pNode) {
    ParseXmlHelper::ReadFields(*this, pNode);
}

xmlNodePtr History::BuildXmlNode() const {
    return ParseXmlHelper::WriteFields(*this, "History");
}

// Versions are compared as text, not by rank: "1.0" and "1.00" differ, while Language is compared
// as a number.
bool History::operator==(const History& other) const {
    return Language == other.Language && ConfigVersion == other.ConfigVersion && DevTypeName == other.DevTypeName &&
           FirmwareVersion == other.FirmwareVersion && BuildNumber == other.BuildNumber;
}

}  // namespace Tamber
