#pragma once

#include <libxml/tree.h>
#include <string>

namespace Tamber {

// The type and command of a received "Message", read before the rest; never written.
struct MessageMeta {
    explicit MessageMeta(xmlNodePtr pNode = nullptr);

    void ParseXmlNode(xmlNodePtr pNode);

    // The wire elements in their order, for the reader.
    template <class Visitor, class... Self>
    static void VisitFields(Visitor& visitor, Self&... self) {
        visitor.Text("Type", self.Type...);
        visitor.Text("Command", self.Command...);
    }

    std::string Type;
    std::string Command;
};

}  // namespace Tamber
