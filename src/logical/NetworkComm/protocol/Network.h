#pragma once

#include <cstdint>
#include <libxml/tree.h>
#include <string>

namespace Tamber {

// Element "Network": one address of a device. Its elements stand as "Ip", then "Port".
struct Network {
    explicit Network(xmlNodePtr pNode = nullptr);

    void ParseXmlNode(xmlNodePtr pNode);
    xmlNodePtr BuildXmlNode() const;

    // Every field equal.
    bool operator==(const Network& other) const;

    int32_t Port = 0;
    // The wire elements in their order, for the reader, the writer and the comparison.
    template <class Visitor, class... Self>
    static void VisitFields(Visitor& visitor, Self&... self) {
        visitor.Text("Ip", self.Ip...);
        visitor.Int("Port", self.Port...);
    }

    std::string Ip;
};

}  // namespace Tamber
