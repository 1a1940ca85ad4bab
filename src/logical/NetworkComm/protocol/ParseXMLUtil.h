#pragma once

// The XML form of the protocol: the document writer and reader, and the element helpers with
// which every record writes and reads its own fields. Narrow texts are in the local code page;
// documents are UTF-8.

#include <cstdint>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <memory>
#include <string>
#include <vector>

#include "foundation/PluginLog.h"

namespace ParseXmlHelper {

// Moves the cursor, from its own node on along the following siblings, to the first element
// named pszName (exact). False, with the cursor unchanged, when there is none.
bool FindElement(xmlNodePtr& pCursor, const char* pszName);

// The element's text content, UTF-8 as libxml2 holds it.
std::string GetNodeString(xmlNodePtr pNode);
// The content read as a 32-bit integer (white space, a sign and digits; 0 without digits).
int32_t GetNodeInt(xmlNodePtr pNode);
// True for the content "true" or "1".
bool GetNodeBool(xmlNodePtr pNode);

// Escapes the five XML special characters, the ampersand first.
std::string EscapeXmlText(const std::string& strText);

// Decimal text of an integer (no grouping, "-" when negative); a libxml2 text unchanged.
template <class T>
std::string ToString(const T& value);
template <>
std::string ToString<int32_t>(const int32_t& iValue);
template <>
std::string ToString<const xmlChar*>(const xmlChar* const& pszText);

// An integer read the way a string stream reads it: leading white space, an optional sign,
// decimal digits up to the first other character; out of range gives the nearest limit.
template <class T>
T StringTo(const std::string& strText);
template <>
int32_t StringTo<int32_t>(const std::string& strText);

// Local code page to UTF-8; the result ends with one zero byte counted in its length. Each
// byte that starts no character of the local code page becomes U+FFFD. Empty only when the
// local code page is unknown to the converter.
std::string AnsiToUtf8(const char* pszText);
// UTF-8 to the local code page, without terminator. Each character with no form there, and
// each byte that starts no UTF-8 character, becomes '?' (U+FFFD when the local code page is
// UTF-8). Empty when the local code page is unknown to the converter.
std::string Utf8ToAnsi(const char* pszText);

// The first child of an element, or null when the element is null or has none.
xmlNodePtr FirstChild(xmlNodePtr pElement);

// Reads a record's fields from its element, in the order the record's VisitFields names them:
// each field's element is sought forward from a cursor that starts at the first child; a field
// found is read and the cursor moves past it, a field not found keeps its value. So an element
// standing before the one read for an earlier field is not seen, and of two elements of one
// name the first is read.
class CFieldReader {
public:
    explicit CFieldReader(xmlNodePtr pElement) : m_pCursor(FirstChild(pElement)) {}

    void Text(const char* pszName, std::string& strField) {
        if (xmlNodePtr pFound = Seek(pszName)) {
            strField = Utf8ToAnsi(GetNodeString(pFound).c_str());
        }
    }
    void Int(const char* pszName, int32_t& iField) {
        if (xmlNodePtr pFound = Seek(pszName)) {
            iField = GetNodeInt(pFound);
        }
    }
    template <class Record>
    void Nested(const char* pszName, Record& record) {
        if (xmlNodePtr pFound = Seek(pszName)) {
            record.ParseXmlNode(pFound);
        }
    }
    // Every further element of the entry name becomes a new entry, appended in document order.
    template <class Entry>
    void List(const char* pszEntryName, std::vector<std::shared_ptr<Entry>>& vecList) {
        while (xmlNodePtr pFound = Seek(pszEntryName)) {
            std::shared_ptr<Entry> pEntry = std::make_shared<Entry>();
            pEntry->ParseXmlNode(pFound);
            vecList.push_back(pEntry);
        }
    }

private:
    // The first element of that name at or after the cursor, with the cursor moved past it.
    xmlNodePtr Seek(const char* pszName) {
        xmlNodePtr pFound = m_pCursor;
        if (!FindElement(pFound, pszName)) {
            return nullptr;
        }
        m_pCursor = pFound->next;
        return pFound;
    }

    xmlNodePtr m_pCursor;
};

namespace details {

// A new element in the document that TGenerateXmlDoc is building on this thread, or in no
// document elsewhere.
xmlNodePtr NewElement(const char* pszName);

}  // namespace details

// Builds a record's element with one child per field, whatever its value: a text as it is
// (an empty one gives an empty element), an integer in decimal, a nested record or list entry
// as the element its own BuildXmlNode makes.
//
// A text goes in as a text node, which the dump escapes: the same document as the escaped
// text given to xmlNewChild, without libxml2 parsing every text back for entity references.
class CFieldWriter {
public:
    explicit CFieldWriter(const char* pszElement) : m_pNode(details::NewElement(pszElement)) {}

    void Text(const char* pszName, const std::string& strField) {
        xmlNewTextChild(m_pNode, nullptr, BAD_CAST pszName, strField.empty() ? nullptr : BAD_CAST strField.c_str());
    }
    void Int(const char* pszName, int32_t iField) {
        xmlNewTextChild(m_pNode, nullptr, BAD_CAST pszName, BAD_CAST ToString<int32_t>(iField).c_str());
    }
    template <class Record>
    void Nested(const char* /*pszName*/, const Record& record) {
        AddChild(record.BuildXmlNode());
    }
    template <class Entry>
    void List(const char* /*pszEntryName*/, const std::vector<std::shared_ptr<Entry>>& vecList) {
        for (const std::shared_ptr<Entry>& pEntry : vecList) {
            if (pEntry) {
                AddChild(pEntry->BuildXmlNode());
            }
        }
    }

    xmlNodePtr GetNode() const { return m_pNode; }

private:
    void AddChild(xmlNodePtr pChild) {
        if (m_pNode == nullptr || xmlAddChild(m_pNode, pChild) == nullptr) {
            xmlFreeNode(pChild);
        }
    }

    xmlNodePtr m_pNode;
};

// The reader and writer of a record whose static VisitFields(visitor, self...) names its wire
// elements in order, each as visitor.Kind("Element", self.Field...): with one record for the
// reader and the writer, with two side by side for the comparison (FieldComparer.h).
template <class Record>
void ReadFields(Record& record, xmlNodePtr pElement) {
    CFieldReader reader(pElement);
    Record::VisitFields(reader, record);
}

template <class Record>
xmlNodePtr WriteFields(const Record& record, const char* pszElement) {
    CFieldWriter writer(pszElement);
    Record::VisitFields(writer, record);
    return writer.GetNode();
}

namespace details {

struct XmlDocDeleter {
    void operator()(xmlDocPtr pDoc) const { xmlFreeDoc(pDoc); }
};
using XmlDocHolder = std::unique_ptr<xmlDoc, XmlDocDeleter>;

// The document of one TGenerateXmlDoc: made first and current on this thread while the record
// builds its elements, so that they are made inside it (a tree made outside is walked once
// more when it becomes the root).
class CDocumentWriter {
public:
    CDocumentWriter();
    ~CDocumentWriter();
    CDocumentWriter(const CDocumentWriter&) = delete;
    CDocumentWriter& operator=(const CDocumentWriter&) = delete;

    // Makes pRoot (which it takes over) the root and gives the document's UTF-8 text with the
    // terminating zero byte; empty when no document or root was made.
    std::string Dump(xmlNodePtr pRoot, const std::string& strVersion);

private:
    XmlDocHolder m_pDoc;
    xmlDocPtr m_pOuter;
};

// Parses a zero-terminated text with libxml2's default options, without network access and
// without libxml2 printing to standard error. Clears libxml2's last error first. A document
// with a document type declaration is refused (null), whatever it declares.
XmlDocHolder ParseDocument(const std::string& strText);

// ", The error is at line[<line>], the error message is [<message>]" from libxml2's last error
// of this thread, or ", the error message is [<why>]" for a document ParseDocument refused;
// empty when there is neither.
std::string DescribeLastXmlError();

}  // namespace details

// The record's document: declaration "1.0"/"UTF-8", formatted, the root carrying "version" when
// strVersion is not empty. The text is UTF-8 and ends with one zero byte counted in its length.
// fRelease runs once the record's elements are built, before the document is written: what the
// caller no longer needs is then not held beside the text.
template <class T, class ReleaseFn>
std::string TGenerateXmlDoc(const T& record, const std::string& strVersion, ReleaseFn fRelease) {
    details::CDocumentWriter writer;
    xmlNodePtr pRoot = record.BuildXmlNode();
    fRelease();
    return writer.Dump(pRoot, strVersion);
}

template <class T>
std::string TGenerateXmlDoc(const T& record, const std::string& strVersion) {
    return TGenerateXmlDoc(record, strVersion, [] {});
}

// Fills the record from the document's root element when it is named strRootName. False for an
// empty text (no log), a text that is not XML, or another root (each logged).
template <class T>
bool TParseXmlDoc(T& record, const std::string& strText, const std::string& strRootName) {
    if (strText.empty()) {
        return false;
    }
    details::XmlDocHolder pDoc = details::ParseDocument(strText);
    if (!pDoc) {
        TAMBER_LOG_ERROR("TParseXmlDoc", "Cann't parse the XML%s.", details::DescribeLastXmlError().c_str());
        return false;
    }
    xmlNodePtr pCursor = xmlDocGetRootElement(pDoc.get());
    if (pCursor == nullptr) {
        TAMBER_LOG_ERROR("TParseXmlDoc", "Cann't get root element from the XML%s.",
                         details::DescribeLastXmlError().c_str());
        return false;
    }
    if (!FindElement(pCursor, strRootName.c_str())) {
        TAMBER_LOG_ERROR("TParseXmlDoc", "The root element is mismatched with the XML.");
        return false;
    }
    record.ParseXmlNode(pCursor);
    return true;
}

}  // namespace ParseXmlHelper
