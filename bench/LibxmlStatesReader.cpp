/*
 * Parses a post into a libxml2 tree and walks it by element name: the envelope fields at the top,
 * then the state lists inside Pack. Values are copied into the caller's structure, so the tree can
 * be freed before returning. Elements with other names are skipped, and their order does not
 * matter.
 */
#include "LibxmlStatesReader.h"

#include <cstdlib>
#include <cstring>
#include <libxml/parser.h>
#include <libxml/tree.h>

namespace TamberBench {

namespace {

bool Is(xmlNodePtr pNode, const char* pszName) {
    // The type test comes first because whitespace between elements also appears as nodes in the
    // tree.
    return pNode->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(pNode->name), pszName) == 0;
}

std::string Text(xmlNodePtr pNode) {
    // The content is a newly allocated copy that the caller has to free.
    xmlChar* pContent = xmlNodeGetContent(pNode);
    std::string strText = pContent != nullptr ? reinterpret_cast<const char*>(pContent) : "";
    xmlFree(pContent);
    return strText;
}

int32_t Int(xmlNodePtr pNode) {
    xmlChar* pContent = xmlNodeGetContent(pNode);
    // strtol stops at the first character that is no digit, so "42%" reads as 42, and a text
    // without a leading number as 0.
    const int32_t iValue = pContent != nullptr ? static_cast<int32_t>(std::strtol(reinterpret_cast<const char*>(pContent), nullptr, 10)) : 0;
    xmlFree(pContent);
    return iValue;
}

// A missing element leaves its field as it was, and of repeated ones the last wins.
void ReadState(xmlNodePtr pElement, CLibxmlStatesReader::State& stState) {
    for (xmlNodePtr p = pElement->children; p != nullptr; p = p->next) {
        if (Is(p, "Name")) {
            stState.strName = Text(p);
        } else if (Is(p, "Guid")) {
            stState.strGuid = Text(p);
        } else if (Is(p, "ID")) {
            stState.iID = Int(p);
        } else if (Is(p, "UpdatePackageName")) {
            stState.strPackage = Text(p);
        } else if (Is(p, "Progress")) {
            stState.iProgress = Int(p);
        } else if (Is(p, "State")) {
            stState.iState = Int(p);
        } else if (Is(p, "Error")) {
            stState.iError = Int(p);
        }
    }
}

void ReadPack(xmlNodePtr pPack, std::vector<CLibxmlStatesReader::State>& vecStates) {
    for (xmlNodePtr pList = pPack->children; pList != nullptr; pList = pList->next) {
        if (!Is(pList, "NotifyDevUpdateStates")) {
            continue;
        }
        for (xmlNodePtr p = pList->children; p != nullptr; p = p->next) {
            if (Is(p, "DevUpdateState")) {
                // The entry is added first and filled in place, so an empty DevUpdateState still
                // counts as a state.
                vecStates.emplace_back();
                ReadState(p, vecStates.back());
            }
        }
    }
}

}  // namespace

bool CLibxmlStatesReader::Read(const std::string& strText, Post& stPost) {
    // The text is read up to its first zero byte. The options silence libxml2's messages and
    // forbid network access, so a parse failure shows only as a null document, and stPost then
    // stays untouched.
    xmlDocPtr pDoc = xmlReadDoc(BAD_CAST strText.c_str(), nullptr, nullptr,
                                XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NONET);
    if (pDoc == nullptr) {
        return false;
    }
    xmlNodePtr pRoot = xmlDocGetRootElement(pDoc);
    for (xmlNodePtr p = pRoot != nullptr ? pRoot->children : nullptr; p != nullptr; p = p->next) {
        if (Is(p, "Sequence")) {
            stPost.strSequence = Text(p);
        } else if (Is(p, "Type")) {
            stPost.strType = Text(p);
        } else if (Is(p, "Token")) {
            stPost.strToken = Text(p);
        } else if (Is(p, "Command")) {
            stPost.strCommand = Text(p);
        } else if (Is(p, "DataRandomKey")) {
            stPost.strDataKey = Text(p);
        } else if (Is(p, "SecuID")) {
            stPost.strSecuID = Text(p);
        } else if (Is(p, "Pack")) {
            // States are appended, so a Post used for a second read keeps those of the first.
            ReadPack(p, stPost.vecStates);
        }
    }
    xmlFreeDoc(pDoc);
    return true;
}

}  // namespace TamberBench
