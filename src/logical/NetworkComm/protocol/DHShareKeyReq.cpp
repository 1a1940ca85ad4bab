/*
 * Converts the key-exchange request to and from XML, with VisitFields in the header giving reader
 * and writer one field list.
 */
#include "logical/NetworkComm/protocol/DHShareKeyReq.h"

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

// Compares the texts exactly, so the same number written as "0A" and "A" counts as different.
bool DHShareKeyReq::operator==(const DHShareKeyReq& other) const {
    return P == other.P && G == other.G && PublicKey == other.PublicKey && SecuSID == other.SecuSID &&
           AESSupports == other.AESSupports;
}

}  // namespace Tamber
