#pragma once

#include <string>

#include "logical/NetworkComm/protocol/Message.h"
#include "logical/NetworkComm/protocol/MessageMetaCode.h"

namespace Tamber {

// One protocol message: its codes and its envelope. Made with std::make_shared only.
class CMessage {
public:
    // Copies both; the envelope's copy shares the pack record.
    CMessage(const MessageMetaCode& stMetaCode, const Message& stMessage);

    const MessageMetaCode& GetMeta() const { return m_stMetaCode; }
    MessageMetaCode& GetMeta() { return m_stMetaCode; }
    const Message& GetMessage() const { return m_stMessage; }
    Message& GetMessage() { return m_stMessage; }

    // The document text, root carrying version "v1.0", ending with one zero byte; empty, with
    // an Error naming the message and its number of records, when it cannot be written.
    std::string ToXml() const;
    // The same for a message that is sent once: its pack record is freed as soon as the
    // document's elements are built, before the text is written, and is gone afterwards.
    std::string TakeXml();

private:
    MessageMetaCode m_stMetaCode;
    Message m_stMessage;
};

}  // namespace Tamber
