#pragma once

#include <string>

#include "logical/NetworkComm/protocol/IPackContent.h"

namespace Tamber {

// Element "DHShareKeyReq": the plug-in's half of the key exchange (numbers as hexadecimal).
struct DHShareKeyReq : public IPackContent {
    explicit DHShareKeyReq(xmlNodePtr pNode = nullptr);

    void ParseXmlNode(xmlNodePtr pNode) override;
    xmlNodePtr BuildXmlNode() const override;
    std::string GetNodeName() const override;

    // Every field equal.
    bool operator==(const DHShareKeyReq& other) const;

    // The wire elements in their order, for the reader, the writer and the comparison.
    template <class Visitor, class... Self>
    static void VisitFields(Visitor& visitor, Self&... self) {
        visitor.Text("P", self.P...);
        visitor.Text("G", self.G...);
        visitor.Text("PublicKey", self.PublicKey...);
        visitor.Text("SecuSID", self.SecuSID...);
        visitor.Text("AESSupports", self.AESSupports...);
    }

    std::string P;
    std::string G;
    std::string PublicKey;
    std::string SecuSID;
    std::string AESSupports;
};

}  // namespace Tamber
