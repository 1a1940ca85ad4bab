// Arbitrary received texts for the message parsers. Besides crashes, leaks and undefined
// behaviour it stops on two broken promises: the message's codes differ from what the codes
// reader finds, or a message that was read cannot be written and read back with its texts.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "logical/NetworkComm/protocol/ParseXMLUtil.h"
#include "logical/NetworkComm/protocol/ProtocolHelper.h"
#include "logical/NetworkComm/protocol/ResponseStatus.h"

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    ::setenv("CORVEL_LOG_OFF", "1", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    const std::string strText(reinterpret_cast<const char*>(pData), nSize);
    const Tamber::CProtocolHelper helper;
    const Tamber::MessageMetaCode stCodes = helper.ParseMessageMeta(strText);
    const std::shared_ptr<Tamber::CMessage> pMessage = helper.ParseMessage(strText);
    if (!pMessage) {
        return 0;
    }
    if (pMessage->GetMeta().iType != stCodes.iType || pMessage->GetMeta().iCommand != stCodes.iCommand ||
        !pMessage->GetMessage().Pack.Content) {
        std::abort();
    }
    const std::string strWritten = pMessage->ToXml();
    Tamber::Message stReread;
    stReread.Pack.Content = std::make_shared<Tamber::ResponseStatus>();
    if (strWritten.empty() || strWritten.back() != '\0' ||
        !ParseXmlHelper::TParseXmlDoc(stReread, strWritten, "Message")) {
        std::abort();
    }
    // The pack was read into a stand-in record: with the message's own record in its place,
    // the envelopes' equality compares the texts alone.
    stReread.Pack = pMessage->GetMessage().Pack;
    if (!(stReread == pMessage->GetMessage())) {
        std::abort();
    }
    return 0;
}
