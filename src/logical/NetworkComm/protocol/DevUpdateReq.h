#pragma once

#include <cstdint>
#include <libxml/tree.h>
#include <string>

namespace Tamber {

// Element "DevUpdateReq": one update order. The package path travels as "UpdatePackagPath".
struct DevUpdateReq {
    explicit DevUpdateReq(xmlNodePtr pNode = nullptr);

    void ParseXmlNode(xmlNodePtr pNode);
    xmlNodePtr BuildXmlNode() const;

    // Every field equal.
    bool operator==(const DevUpdateReq& other) const;

    // The wire elements in their order, for the reader, the writer and the comparison.
    template <class Visitor, class... Self>
    static void VisitFields(Visitor& visitor, Self&... self) {
        visitor.Text("Name", self.Name...);
        visitor.Text("Guid", self.Guid...);
        visitor.Int("ID", self.ID...);
        visitor.Text("UpdatePackageName", self.UpdatePackageName...);
        visitor.Text("UpdatePackagPath", self.UpdatePackagPath...);
        visitor.Int("StateFeedBack", self.StateFeedBack...);
    }

    std::string Name;
    std::string Guid;
    int32_t ID = 0;
    std::string UpdatePackageName;
    std::string UpdatePackagPath;
    int32_t StateFeedBack = 0;
};

}  // namespace Tamber
