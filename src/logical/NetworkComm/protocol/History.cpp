#include "logical/NetworkComm/protocol/History.h"

#include "logical/NetworkComm/protocol/FieldComparer.h"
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

bool History::operator==(const History& other) const {
    return ParseXmlHelper::FieldsEqual(*this, other);
}

}  // namespace Tamber
