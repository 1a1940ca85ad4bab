#pragma once

#include <libxml/tree.h>
#include <memory>

#include "logical/NetworkComm/protocol/IPackContent.h"

namespace Tamber {

// Element "Pack": holds the message's one record. Copies share the record.
struct Pack {
    explicit Pack(xmlNodePtr pNode = nullptr);

    // Reads the held record from the first child named as that record; the pack must already
    // hold a record of the expected kind.
    void ParseXmlNode(xmlNodePtr pNode);
    xmlNodePtr BuildXmlNode() const;

    // Equal when both refer to the same record object (or both to none).
    bool operator==(const Pack& other) const { return Content == other.Content; }
    bool operator!=(const Pack& other) const { return !(*this == other); }

    std::shared_ptr<IPackContent> Content;
};

}  // namespace Tamber
