#include "logical/NetworkComm/protocol/ResponseStatus.h"

#include "logical/NetworkComm/protocol/FieldComparer.h"
#include "logical/NetworkComm/protocol/ParseXMLUtil.h"

namespace Tamber {

// With the default null node no field is found, so both numbers stay 0.
ResponseStatus::ResponseStatus(xmlNodePtr pNode) {
    ResponseStatus::ParseXmlNode(pNode);
}

void ResponseStatus::ParseXmlNode(xmlNodePtr pNode) {
    ParseXmlHelper::ReadFields(*this, pNode);
}

xmlNodePtr ResponseStatus::BuildXmlNode() const {
    return ParseXmlHelper::WriteFields(*this, "ResponseStatus");
}

std::string ResponseStatus::GetNodeName() const {
    return "ResponseStatus";
}

bool ResponseStatus::operator==(const ResponseStatus& other) const {
    return ParseXmlHelper::FieldsEqual(*this, other);
}

}  // namespace Tamber
