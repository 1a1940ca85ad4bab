#pragma once

#include <libxml/tree.h>
#include <memory>
#include <vector>

#include "logical/NetworkComm/protocol/Network.h"

namespace Tamber {

// Element "Networks": a device's addresses, one "Network" child each. Copies share the entries.
struct Networks {
    explicit Networks(xmlNodePtr pNode = nullptr);

    // Appends the "Network" children; the list is not cleared first.
    void ParseXmlNode(xmlNodePtr pNode);
    xmlNodePtr BuildXmlNode() const;

    // The same entry objects, position by position.
    bool operator==(const Networks& other) const;
    bool operator!=(const Networks& other) const { return !(*this == other); }

    // The wire elements in their order, for the reader, the writer and the comparison.
    template <class Visitor, class... Self>
    static void VisitFields(Visitor& visitor, Self&... self) {
        visitor.List("Network", self.NetworkList...);
    }

    std::vector<std::shared_ptr<Network>> NetworkList;
};

}  // namespace Tamber
