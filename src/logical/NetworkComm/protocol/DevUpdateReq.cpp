#include "logical/NetworkComm/protocol/DevUpdateReq.h"

#include "logical/NetworkComm/protocol/FieldComparer.h"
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

bool DevUpdateReq::operator==(const DevUpdateReq& other) const {
    return ParseXmlHelper::FieldsEqual(*this, other);
}

}  // namespace Tamber
