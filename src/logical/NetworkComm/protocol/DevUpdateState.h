#pragma once

#include <cstdint>
#include <libxml/tree.h>
#include <string>

namespace Tamber {

// Element "DevUpdateState": how one device's update is progressing.
struct DevUpdateState {
    explicit DevUpdateState(xmlNodePtr pNode = nullptr);

    void ParseXmlNode(xmlNodePtr pNode);
    xmlNodePtr BuildXmlNode() const;

    // Every field equal.
    bool operator==(const DevUpdateState& other) const;

    // The wire elements in their order, for the reader, the writer and the comparison.
    template <class Visitor, class... Self>
    static void VisitFields(Visitor& visitor, Self&... self) {
        visitor.Text("Name", self.Name...);
        visitor.Text("Guid", self.Guid...);
        visitor.Int("ID", self.ID...);
        visitor.Text("UpdatePackageName", self.UpdatePackageName...);
        visitor.Int("Progress", self.Progress...);
        visitor.Int("State", self.State...);
        visitor.Int("Error", self.Error...);
    }

    std::string Name;
    std::string Guid;
    int32_t ID = 0;
    std::string UpdatePackageName;
    int32_t Progress = 0;
    int32_t State = 0;
    int32_t Error = 0;
};

}  // namespace Tamber
