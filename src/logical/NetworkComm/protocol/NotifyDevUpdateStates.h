#pragma once

#include <libxml/tree.h>
#include <memory>
#include <string>
#include <vector>

#include "logical/NetworkComm/protocol/DevUpdateState.h"
#include "logical/NetworkComm/protocol/IPackContent.h"

namespace Tamber {

// Element "NotifyDevUpdateStates": the server's post of device update states.
struct NotifyDevUpdateStates : public IPackContent {
    explicit NotifyDevUpdateStates(xmlNodePtr pNode = nullptr);

    // Appends the "DevUpdateState" children; the list is not cleared first.
    void ParseXmlNode(xmlNodePtr pNode) override;
    xmlNodePtr BuildXmlNode() const override;
    std::string GetNodeName() const override;

    // The same entry objects, position by position.
    bool operator==(const NotifyDevUpdateStates& other) const;

    // The wire elements in their order, for the reader, the writer and the comparison.
    template <class Visitor, class... Self>
    static void VisitFields(Visitor& visitor, Self&... self) {
        visitor.List("DevUpdateState", self.DevUpdateStateList...);
    }

    std::vector<std::shared_ptr<DevUpdateState>> DevUpdateStateList;
};

}  // namespace Tamber
