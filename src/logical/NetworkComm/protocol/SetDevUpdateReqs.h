#pragma once

#include <libxml/tree.h>
#include <memory>
#include <string>
#include <vector>

#include "logical/NetworkComm/protocol/DevUpdateReq.h"
#include "logical/NetworkComm/protocol/IPackContent.h"

namespace Tamber {

// Element "SetDevUpdateReqs": update orders, one "DevUpdateReq" child each.
struct SetDevUpdateReqs : public IPackContent {
    explicit SetDevUpdateReqs(xmlNodePtr pNode = nullptr);

    // Appends the "DevUpdateReq" children; the list is not cleared first.
    void ParseXmlNode(xmlNodePtr pNode) override;
    xmlNodePtr BuildXmlNode() const override;
    std::string GetNodeName() const override;

    // The same entry objects, position by position.
    bool operator==(const SetDevUpdateReqs& other) const;

    // The wire elements in their order, for the reader, the writer and the comparison.
    template <class Visitor, class... Self>
    static void VisitFields(Visitor& visitor, Self&... self) {
        visitor.List("DevUpdateReq", self.DevUpdateReqList...);
    }

    std::vector<std::shared_ptr<DevUpdateReq>> DevUpdateReqList;
};

}  // namespace Tamber
