/*
 * Wraps a message's one record in a "Pack" element and reads it back through the IPackContent
 * interface.
 */
#include "logical/NetworkComm/protocol/Pack.h"

#include "logical/NetworkComm/protocol/ParseXMLUtil.h"

namespace Tamber {

Pack::Pack(xmlNodePtr pNode) {
    ParseXmlNode(pNode);
}

void Pack::ParseXmlNode(xmlNodePtr pNode) {
    xmlNodePtr pCursor = ParseXmlHelper::FirstChild(pNode);
    if (pCursor == nullptr || !Content) {
        return;
    }
    // FindElement moves pCursor to the match, past indentation text and other elements.
    if (ParseXmlHelper::FindElement(pCursor, Content->GetNodeName().c_str())) {
        Content->ParseXmlNode(pCursor);
    }
}

xmlNodePtr Pack::BuildXmlNode() const {
    xmlNodePtr pNode = ParseXmlHelper::details::NewElement("Pack");
    if (pNode != nullptr && Content) {
        // The pack element takes ownership of the record's element, so freeing the pack frees
        // both.
        xmlAddChild(pNode, Content->BuildXmlNode());
    }
    return pNode;
}

}  // namespace Tamber
