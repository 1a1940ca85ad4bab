#pragma once

#include <libxml/tree.h>
#include <string>

namespace Tamber {

// The one record that a message's "Pack" carries. A receiver tells the records apart by their
// dynamic type.
struct IPackContent {
    virtual ~IPackContent() {}
    // Reads the record's fields from its element (which may be null); never fails.
    virtual void ParseXmlNode(xmlNodePtr pNode) = 0;
    // A new element holding the fields, linked into no document.
    virtual xmlNodePtr BuildXmlNode() const = 0;
    // The record's element name.
    virtual std::string GetNodeName() const = 0;
};

}  // namespace Tamber
