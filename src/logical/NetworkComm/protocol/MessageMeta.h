#pragma once

#include <libxml/tree.h>
#include <string>

namespace Tamber {

// The type and command of a received "Message", read before the rest; never written.
struct MessageMeta {
    explicit MessageMeta(xmlNodePtr pNode = nullptr);

    void ParseXmlNode(xmlNodePtr pNode);

    // The wire elements in their order, for both the reader and the writer.
    template <class Self, class Visitor>
    static void VisitFields(Self& self, Visitor& visitor) {
        visitor.Text("Type", self.Type);
        visitor.Text("Command", self.Command);
    }

    std::string Type;
    std::string Command;
};

}  // namespace Tamber
