#include "logical/NetworkComm/protocol/Networks.h"

#include "logical/NetworkComm/protocol/FieldComparer.h"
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

bool Networks::operator==(const Networks& other) const {
    return ParseXmlHelper::FieldsEqual(*this, other);
}

}  // namespace Tamber
