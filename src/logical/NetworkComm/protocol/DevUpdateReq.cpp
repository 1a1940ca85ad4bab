/*
 * Converts one update order to and from XML, and compares two orders by value.
 */
#include "logical/NetworkComm/protocol/DevUpdateReq.h"

#include "logical/NetworkComm/protocol/ParseXMLUtil.h"

namespace Tamber {

DevUpdateReq::DevUpdateReq(xmlNodePtr pNode) {
    ParseXmlNode(pNode);
}

void DevUpdateReq::ParseXmlNode(xmlNodePtr pNode) {
    ParseXmlHelper::ReadFields(*this, pNode);
}

xmlNodePtr DevUpdateReq::BuildXmlNode() const {
    return ParseXmlHelper::WriteFields(*this, "DevUpdateReq");
}

// Covers the six fields VisitFields lists; a field added there but not here would let differing
// orders compare equal.
bool DevUpdateReq::operator==(const DevUpdateReq& other) const {
    return Name == other.Name && Guid == other.Guid && ID == other.ID && UpdatePackageName == other.UpdatePackageName &&
           UpdatePackagPath == other.UpdatePackagPath && StateFeedBack == other.StateFeedBack;
}

}  // namespace Tamber
