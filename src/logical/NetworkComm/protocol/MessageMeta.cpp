/*
 * Reads just a message's type and command, enough to choose the Pack record before the full parse.
 */
#include "logical/NetworkComm/protocol/MessageMeta.h"

#include "logical/NetworkComm/protocol/ParseXMLUtil.h"

namespace Tamber {

MessageMeta::MessageMeta(xmlNodePtr pNode) {
    ParseXmlNode(pNode);
}

void MessageMeta::ParseXmlNode(xmlNodePtr pNode) {
    ParseXmlHelper::ReadFields(*this, pNode);
}

}  // namespace Tamber
