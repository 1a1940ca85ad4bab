#pragma once

#include <libxml/tree.h>
#include <string>

#include "logical/NetworkComm/protocol/Pack.h"

namespace Tamber {

// The envelope, element "Message": the root of every protocol document.
struct Message {
    explicit Message(xmlNodePtr pNode = nullptr);

    void ParseXmlNode(xmlNodePtr pNode);
    xmlNodePtr BuildXmlNode() const;

    // The six texts equal and both packs holding the same record object.
    bool operator==(const Message& other) const;

    // The wire elements in their order, for the reader, the writer and the comparison.
    template <class Visitor, class... Self>
    static void VisitFields(Visitor& visitor, Self&... self) {
        visitor.Text("Sequence", self.Sequence...);
        visitor.Text("Type", self.Type...);
        visitor.Text("Token", self.Token...);
        visitor.Text("Command", self.Command...);
        visitor.Text("DataRandomKey", self.DataRandomKey...);
        visitor.Text("SecuID", self.SecuID...);
        visitor.Nested("Pack", self.Pack...);
    }

    std::string Sequence;
    std::string Type;
    std::string Token;
    std::string Command;
    std::string DataRandomKey;
    std::string SecuID;
    Tamber::Pack Pack;
};

}  // namespace Tamber
