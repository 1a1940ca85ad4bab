/*
 * Holds a message's codes beside its envelope; only the envelope is written to the XML text, never
 * the codes.
 */
#include "logical/NetworkComm/protocol/CMessage.h"

#include "logical/NetworkComm/protocol/ParseXMLUtil.h"

namespace Tamber {

CMessage::CMessage(const MessageMetaCode& stMetaCode, const Message& stMessage)
    : m_stMetaCode(stMetaCode), m_stMessage(stMessage) {}

std::string CMessage::ToXml() const {
    return ParseXmlHelper::TGenerateXmlDoc(m_stMessage, "v1.0");
}

}  // namespace Tamber
