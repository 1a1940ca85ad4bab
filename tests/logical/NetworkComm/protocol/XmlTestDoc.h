#pragma once

// A parsed document for the tests, so that records can be read from hand-written XML and the
// writer's output can be inspected element by element.

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <string>
#include <vector>

#include "logical/NetworkComm/protocol/ParseXMLUtil.h"

namespace TamberTest {

class CXmlTestDoc {
public:
    explicit CXmlTestDoc(const std::string& strText)
        : m_pDoc(xmlReadDoc(BAD_CAST strText.c_str(), nullptr, nullptr, XML_PARSE_NOERROR | XML_PARSE_NOWARNING)) {}
    ~CXmlTestDoc() { xmlFreeDoc(m_pDoc); }
    CXmlTestDoc(const CXmlTestDoc&) = delete;
    CXmlTestDoc& operator=(const CXmlTestDoc&) = delete;

    bool IsParsed() const { return m_pDoc != nullptr; }
    xmlNodePtr Root() const { return m_pDoc != nullptr ? xmlDocGetRootElement(m_pDoc) : nullptr; }

private:
    xmlDocPtr m_pDoc;
};

// The names of an element's child elements, in document order.
inline std::vector<std::string> ChildNames(xmlNodePtr pElement) {
    std::vector<std::string> vecNames;
    for (xmlNodePtr p = pElement != nullptr ? pElement->children : nullptr; p != nullptr; p = p->next) {
        if (p->type == XML_ELEMENT_NODE) {
            vecNames.push_back(reinterpret_cast<const char*>(p->name));
        }
    }
    return vecNames;
}

// The first child element of that name, or null.
inline xmlNodePtr Child(xmlNodePtr pElement, const char* pszName) {
    xmlNodePtr pCursor = pElement != nullptr ? pElement->children : nullptr;
    return ParseXmlHelper::FindElement(pCursor, pszName) ? pCursor : nullptr;
}

// The record written on its own (no version attribute) and read back by its own reader.
template <class Record>
Record WriteAndRead(const Record& record) {
    CXmlTestDoc doc(ParseXmlHelper::TGenerateXmlDoc(record, ""));
    return Record(doc.Root());
}

}  // namespace TamberTest
