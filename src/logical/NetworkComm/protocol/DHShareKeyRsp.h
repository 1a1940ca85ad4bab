#pragma once

#include <cstdint>
#include <string>

#include "logical/NetworkComm/protocol/IPackContent.h"

namespace Tamber {

// Element "DHShareKeyRsp": the server's half of the key exchange. Its elements stand in the
// order "PublicKey", "TimeOut", "SecuSID", "AESParam".
struct DHShareKeyRsp : public IPackContent {
    explicit DHShareKeyRsp(xmlNodePtr pNode = nullptr);

    void ParseXmlNode(xmlNodePtr pNode) override;
    xmlNodePtr BuildXmlNode() const override;
    std::string GetNodeName() const override;

    // Every field equal.
    bool operator==(const DHShareKeyRsp& other) const;

    int32_t TimeOut = 0;
    // The wire elements in their order, for the reader, the writer and the comparison.
    template <class Visitor, class... Self>
    static void VisitFields(Visitor& visitor, Self&... self) {
        visitor.Text("PublicKey", self.PublicKey...);
        visitor.Int("TimeOut", self.TimeOut...);
        visitor.Text("SecuSID", self.SecuSID...);
        visitor.Text("AESParam", self.AESParam...);
    }

    std::string PublicKey;
    std::string SecuSID;
    std::string AESParam;
};

}  // namespace Tamber
