#include "logical/NetworkComm/protocol/Message.h"

#include "logical/NetworkComm/protocol/FieldComparer.h"
#include "logical/NetworkComm/protocol/ParseXMLUtil.h"

namespace Tamber {

// Pack.Content is still null here, so only the six texts can be filled; to read the record, set
// Content first and then call ParseXmlNode.
Message::Message(xmlNodePtr pNode) {
    ParseXmlNode(pNode);
}

void Message::ParseXmlNode(xmlNodePtr pNode) {
    ParseXmlHelper::ReadFields(*this, pNode);
}

xmlNodePtr Message::BuildXmlNode() const {
    return ParseXmlHelper::WriteFields(*this, "Message");
}

bool Message::operator==(const Message& other) const {
    return ParseXmlHelper::FieldsEqual(*this, other);
}

}  // namespace Tamber
