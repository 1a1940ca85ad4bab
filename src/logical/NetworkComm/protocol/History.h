#pragma once

#include <cstdint>
#include <libxml/tree.h>
#include <string>

namespace Tamber {

// Element "History": what a device runs now, inside an offered update.
struct History {
    explicit History(xmlNodePtr pNode = nullptr);

    void ParseXmlNode(xmlNodePtr pNode);
    xmlNodePtr BuildXmlNode() const;

    // Every field equal.
    bool operator==(const History& other) const;
    bool operator!=(const History& other) const { return !(*this == other); }

    // The wire elements in their order, for the reader, the writer and the comparison.
    template <class Visitor, class... Self>
    static void VisitFields(Visitor& visitor, Self&... self) {
        visitor.Int("Language", self.Language...);
        visitor.Text("ConfigVersion", self.ConfigVersion...);
        visitor.Text("DevTypeName", self.DevTypeName...);
        visitor.Text("FirmwareVersion", self.FirmwareVersion...);
        visitor.Text("BuildNumber", self.BuildNumber...);
    }

    int32_t Language = 0;
    std::string ConfigVersion;
    std::string DevTypeName;
    std::string FirmwareVersion;
    std::string BuildNumber;
};

}  // namespace Tamber
