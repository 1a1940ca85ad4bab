#include "logical/NetworkComm/protocol/ParseXMLUtil.h"

#include <algorithm>
#include <cstdio>
#include <libxml/dict.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>
#include <limits>
#include <new>
#include <vector>

#include "corvel/CodePage.h"
#include "corvel/StringUtil.h"

namespace ParseXmlHelper {

namespace {

// xmlNodeGetContent's text, freed here.
std::string TakeContent(xmlNodePtr pNode) {
    xmlChar* pContent = pNode != nullptr ? xmlNodeGetContent(pNode) : nullptr;
    std::string strContent = ToString<const xmlChar*>(pContent);
    xmlFree(pContent);
    return strContent;
}

bool IsStreamSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsAscii(const char* pszText) {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(pszText); *p != 0; ++p) {
        if (*p >= 0x80) {
            return false;
        }
    }
    return true;
}

// libxml2 must be initialised once before threads use it; the writer and the reader run on
// different threads.
void InitLibxmlOnce() {
    static const bool s_bInitialised = (xmlInitParser(), true);
    (void)s_bInitialised;
}

// Bytes of the code point at p[i] that XML 1.0 forbids (0 when it is allowed): control
// characters but tab, line feed and carriage return, the surrogates, U+FFFE and U+FFFF. The
// text is valid UTF-8.
size_t ForbiddenLength(const unsigned char* p, size_t i, size_t nSize) {
    if (p[i] < 0x20) {
        return p[i] == 0x09 || p[i] == 0x0A || p[i] == 0x0D ? 0 : 1;
    }
    if (i + 2 < nSize && ((p[i] == 0xED && p[i + 1] >= 0xA0) ||
                          (p[i] == 0xEF && p[i + 1] == 0xBF && (p[i + 2] == 0xBE || p[i + 2] == 0xBF)))) {
        return 3;
    }
    return 0;
}

// Whether a dumped text may need the code-page conversion or the dropping below: true when it
// holds a byte outside ASCII or a control character other than tab, line feed and carriage
// return. Written without branches, so that the compiler can scan many bytes at once.
bool NeedsConversion(const unsigned char* p, size_t nSize) {
    unsigned char byHigh = 0;
    unsigned char byControl = 0;
    for (size_t i = 0; i < nSize; ++i) {
        const unsigned char c = p[i];
        byHigh |= c;
        byControl |= static_cast<unsigned char>((c < 0x20) & (c != 0x09) & (c != 0x0A) & (c != 0x0D));
    }
    return (byHigh & 0x80) != 0 || byControl != 0;
}

// Where the dump writes: blocks of a fixed size, filled in turn. A text grown by doubling
// would hold its old and its new room at once, and libxml2's own memory dump copies its buffer
// once more; the blocks hold the document once, and become one text after the tree is gone.
class CDumpBlocks {
public:
    static int Write(void* pContext, const char* pBuffer, int iLength) {
        try {
            static_cast<CDumpBlocks*>(pContext)->Append(pBuffer, static_cast<size_t>(iLength));
        } catch (const std::bad_alloc&) {
            return -1;  // libxml2 fails the dump; no exception crosses its frames
        }
        return iLength;
    }

    size_t Size() const { return m_nSize; }

    // The text with one zero byte after it; the blocks are freed.
    std::string TakeText() {
        std::string strText;
        strText.reserve(m_nSize + 1);
        for (const std::string& strBlock : m_vecBlocks) {
            strText.append(strBlock);
        }
        std::vector<std::string>().swap(m_vecBlocks);
        strText.push_back('\0');
        return strText;
    }

private:
    static const size_t kBlockBytes = 64 * 1024;

    void Append(const char* pBuffer, size_t nLength) {
        while (nLength > 0) {
            if (m_vecBlocks.empty() || m_vecBlocks.back().size() == kBlockBytes) {
                m_vecBlocks.emplace_back();
                m_vecBlocks.back().reserve(kBlockBytes);
            }
            std::string& strBlock = m_vecBlocks.back();
            const size_t nPart = std::min(nLength, kBlockBytes - strBlock.size());
            strBlock.append(pBuffer, nPart);
            pBuffer += nPart;
            nLength -= nPart;
            m_nSize += nPart;
        }
    }

    std::vector<std::string> m_vecBlocks;
    size_t m_nSize = 0;
};

// The document that TGenerateXmlDoc is building on this thread.
thread_local xmlDocPtr t_pCurrentDoc = nullptr;

// libxml2 writes forbidden code points raw, and then no reader can parse the document, so
// they are dropped.
void DropForbiddenCodePoints(std::string& strUtf8) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(strUtf8.data());
    const size_t nSize = strUtf8.size();
    size_t nKept = 0;
    for (size_t i = 0; i < nSize;) {
        const size_t nForbidden = ForbiddenLength(p, i, nSize);
        if (nForbidden == 0) {
            strUtf8[nKept++] = strUtf8[i++];
        } else {
            i += nForbidden;
        }
    }
    strUtf8.resize(nKept);
}

}  // namespace

bool FindElement(xmlNodePtr& pCursor, const char* pszName) {
    for (xmlNodePtr pNode = pCursor; pNode != nullptr; pNode = pNode->next) {
        if (pNode->type == XML_ELEMENT_NODE && xmlStrcmp(pNode->name, BAD_CAST pszName) == 0) {
            pCursor = pNode;
            return true;
        }
    }
    return false;
}

std::string GetNodeString(xmlNodePtr pNode) {
    return TakeContent(pNode);
}

int32_t GetNodeInt(xmlNodePtr pNode) {
    return StringTo<int32_t>(TakeContent(pNode));
}

bool GetNodeBool(xmlNodePtr pNode) {
    const std::string strContent = TakeContent(pNode);
    return strContent == "true" || strContent == "1";
}

std::string EscapeXmlText(const std::string& strText) {
    if (strText.find_first_of("&\"'<>") == std::string::npos) {
        return strText;
    }
    std::string strResult = Corvel::StringUtil::StringReplace(strText, "&", "&amp;");
    strResult = Corvel::StringUtil::StringReplace(strResult, "\"", "&quot;");
    strResult = Corvel::StringUtil::StringReplace(strResult, "'", "&apos;");
    strResult = Corvel::StringUtil::StringReplace(strResult, "<", "&lt;");
    return Corvel::StringUtil::StringReplace(strResult, ">", "&gt;");
}

template <>
std::string ToString<int32_t>(const int32_t& iValue) {
    return std::to_string(iValue);
}

template <>
std::string ToString<const xmlChar*>(const xmlChar* const& pszText) {
    return pszText != nullptr ? std::string(reinterpret_cast<const char*>(pszText)) : std::string();
}

template <>
int32_t StringTo<int32_t>(const std::string& strText) {
    size_t i = 0;
    while (i < strText.size() && IsStreamSpace(strText[i])) {
        ++i;
    }
    bool bNegative = false;
    if (i < strText.size() && (strText[i] == '+' || strText[i] == '-')) {
        bNegative = strText[i] == '-';
        ++i;
    }
    const int64_t iLimit = bNegative ? -static_cast<int64_t>(std::numeric_limits<int32_t>::min())
                                     : std::numeric_limits<int32_t>::max();
    int64_t iValue = 0;
    for (; i < strText.size() && strText[i] >= '0' && strText[i] <= '9'; ++i) {
        iValue = iValue * 10 + (strText[i] - '0');
        if (iValue > iLimit) {
            iValue = iLimit;
        }
    }
    return static_cast<int32_t>(bNegative ? -iValue : iValue);
}

std::string AnsiToUtf8(const char* pszText) {
    const char* pszInput = pszText != nullptr ? pszText : "";
    std::string strResult;
    // The local code pages (Windows ANSI pages, UTF-8) all hold ASCII as it is.
    if (IsAscii(pszInput)) {
        strResult = pszInput;
    } else if (!Corvel::CodePage::LocalToUtf8Replacing(pszInput, strResult)) {
        return std::string();
    }
    strResult.push_back('\0');
    return strResult;
}

std::string Utf8ToAnsi(const char* pszText) {
    const char* pszInput = pszText != nullptr ? pszText : "";
    if (IsAscii(pszInput)) {
        return pszInput;
    }
    std::string strResult;
    if (!Corvel::CodePage::Utf8ToLocalReplacing(pszInput, strResult)) {
        return std::string();
    }
    return strResult;
}

xmlNodePtr FirstChild(xmlNodePtr pElement) {
    return pElement != nullptr ? pElement->children : nullptr;
}

namespace details {

xmlNodePtr NewElement(const char* pszName) {
    return xmlNewDocNode(t_pCurrentDoc, nullptr, BAD_CAST pszName, nullptr);
}

CDocumentWriter::CDocumentWriter() : m_pOuter(t_pCurrentDoc) {
    InitLibxmlOnce();
    m_pDoc.reset(xmlNewDoc(BAD_CAST "1.0"));
    if (m_pDoc) {
        // Element names from a dictionary of the document's own: one copy of "Device" for all
        // the devices, not one allocation per element.
        m_pDoc->dict = xmlDictCreate();
    }
    t_pCurrentDoc = m_pDoc.get();
}

CDocumentWriter::~CDocumentWriter() {
    t_pCurrentDoc = m_pOuter;
}

std::string CDocumentWriter::Dump(xmlNodePtr pRoot, const std::string& strVersion) {
    t_pCurrentDoc = m_pOuter;
    if (!m_pDoc || pRoot == nullptr) {
        xmlFreeNode(pRoot);
        return std::string();
    }
    if (!strVersion.empty()) {
        xmlNewProp(pRoot, BAD_CAST "version", BAD_CAST strVersion.c_str());
    }
    xmlDocSetRootElement(m_pDoc.get(), pRoot);
    CDumpBlocks blocks;
    xmlSaveCtxtPtr pSave = xmlSaveToIO(CDumpBlocks::Write, nullptr, &blocks, "UTF-8", XML_SAVE_FORMAT);
    if (pSave == nullptr) {
        return std::string();
    }
    const bool bSaved = xmlSaveDoc(pSave, m_pDoc.get()) >= 0;
    // Closing writes out what libxml2 still buffers.
    const bool bWritten = xmlSaveClose(pSave) >= 0 && bSaved;
    // The tree is not needed any more: it goes before its text is put together.
    m_pDoc.reset();
    if (!bWritten || blocks.Size() == 0) {
        return std::string();
    }
    std::string strText = blocks.TakeText();
    if (!NeedsConversion(reinterpret_cast<const unsigned char*>(strText.data()), strText.size() - 1)) {
        // Plain ASCII is the same text in every local code page and holds nothing to drop.
        return strText;
    }
    // Element texts pass the dump as local code-page bytes; converting the whole text makes
    // them UTF-8 along with the markup.
    strText = AnsiToUtf8(strText.c_str());
    if (strText.empty()) {
        return strText;
    }
    strText.pop_back();
    DropForbiddenCodePoints(strText);
    strText.push_back('\0');
    return strText;
}

namespace {
// Why the last document of this thread was refused after libxml2 had read it; null when not.
thread_local const char* t_pszRefusal = nullptr;
}  // namespace

XmlDocHolder ParseDocument(const std::string& strText) {
    InitLibxmlOnce();
    xmlResetLastError();
    t_pszRefusal = nullptr;
    XmlDocHolder pDoc(
        xmlReadDoc(BAD_CAST strText.c_str(), nullptr, nullptr, XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NONET));
    // No message has a document type; one could declare entities that turn a small text into
    // fields many times its size once they are read.
    if (pDoc && (pDoc->intSubset != nullptr || pDoc->extSubset != nullptr)) {
        t_pszRefusal = "a document type declaration is not accepted";
        pDoc.reset();
    }
    return pDoc;
}

std::string DescribeLastXmlError() {
    if (t_pszRefusal != nullptr) {
        return std::string(", the error message is [") + t_pszRefusal + "]";
    }
    xmlErrorPtr pError = xmlGetLastError();
    if (pError == nullptr || pError->code == XML_ERR_OK || pError->message == nullptr) {
        return std::string();
    }
    std::string strMessage = pError->message;
    while (!strMessage.empty() && (strMessage.back() == '\n' || strMessage.back() == '\r')) {
        strMessage.pop_back();
    }
    char szReason[4096];
    std::snprintf(szReason, sizeof(szReason), ", The error is at line[%d], the error message is [%s]", pError->line,
                  strMessage.c_str());
    return szReason;
}

}  // namespace details

}  // namespace ParseXmlHelper
