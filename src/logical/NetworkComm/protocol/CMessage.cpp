#include "logical/NetworkComm/protocol/CMessage.h"

#include "logical/NetworkComm/protocol/AddDevicesReq.h"
#include "logical/NetworkComm/protocol/DelDevicesReq.h"
#include "logical/NetworkComm/protocol/ParseXMLUtil.h"
#include "logical/NetworkComm/protocol/SetDevUpdateReqs.h"

namespace Tamber {

namespace {

// The entries of the list that a request's record carries; 1 for a record without a list.
size_t CountRecords(const Pack& stPack) {
    const IPackContent* pContent = stPack.Content.get();
    if (pContent == nullptr) {
        return 0;
    }
    if (const auto* pAdd = dynamic_cast<const AddDevicesReq*>(pContent)) {
        return pAdd->DeviceList.size();
    }
    if (const auto* pDel = dynamic_cast<const DelDevicesReq*>(pContent)) {
        return pDel->DeviceList.size();
    }
    if (const auto* pOrders = dynamic_cast<const SetDevUpdateReqs*>(pContent)) {
        return pOrders->DevUpdateReqList.size();
    }
    return 1;
}

const char* const kVersion = "v1.0";

std::string Checked(std::string strXml, const Message& stMessage, size_t nRecords) {
    if (strXml.empty()) {
        // Nobody sends an empty text, so this is the only trace of the lost request.
        TAMBER_LOG_ERROR("Tamber", "Failed to write the message %s %s with %zu records.", stMessage.Type.c_str(),
                         stMessage.Command.c_str(), nRecords);
    }
    return strXml;
}

}  // namespace

CMessage::CMessage(const MessageMetaCode& stMetaCode, const Message& stMessage)
    : m_stMetaCode(stMetaCode), m_stMessage(stMessage) {}

std::string CMessage::ToXml() const {
    return Checked(ParseXmlHelper::TGenerateXmlDoc(m_stMessage, kVersion), m_stMessage, CountRecords(m_stMessage.Pack));
}

std::string CMessage::TakeXml() {
    const size_t nRecords = CountRecords(m_stMessage.Pack);
    return Checked(ParseXmlHelper::TGenerateXmlDoc(m_stMessage, kVersion, [this] { m_stMessage.Pack.Content.reset(); }),
                   m_stMessage, nRecords);
}

}  // namespace Tamber
