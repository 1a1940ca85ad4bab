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

    bool operator==(const Network& other) const { return Port == other.Port && Ip == other.Ip; }

    int32_t Port = 0;
    // The wire elements in their order, for both the reader and the writer.
    template <class Self, class Visitor>
    static void VisitFields(Self& self, Visitor& visitor) {
        visitor.Text("Ip", self.Ip);
        visitor.Int("Port", self.Port);
    }

    std::string Ip;
};

}  // namespace Tamber
