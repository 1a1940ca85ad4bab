/*
 * Cuts the device list into batches and builds one libxml2 tree per batch: the envelope first,
 * then a Device element for each entry. Each tree is dumped to text and freed before the next
 * begins, so only one exists at a time. An empty device list yields no documents.
 */
#include "LibxmlDeviceListWriter.h"

#include <algorithm>
#include <libxml/tree.h>

namespace TamberBench {

namespace {

const size_t kBatchSize = 500;

xmlNodePtr AddText(xmlNodePtr pParent, const char* pszName, const std::string& strText) {
    // xmlNewTextChild escapes characters such as & in the text, whereas xmlNewChild would read
    // them as the start of an entity reference.
    return xmlNewTextChild(pParent, nullptr, BAD_CAST pszName, BAD_CAST strText.c_str());
}

}  // namespace

std::vector<std::string> CLibxmlDeviceListWriter::Write(const std::vector<orvanedesk::AddDeviceParam>& vecDevices,
                                                        const std::vector<std::string>& vecLogins,
                                                        const Envelope& stEnvelope,
                                                        const std::vector<std::string>& vecSequences) {
    std::vector<std::string> vecTexts;
    // 1,200 devices give batches starting at 0, 500 and 1000, the last with 200 devices.
    for (size_t nFirst = 0, iDoc = 0; nFirst < vecDevices.size(); nFirst += kBatchSize, ++iDoc) {
        xmlDocPtr pDoc = xmlNewDoc(BAD_CAST "1.0");
        xmlNodePtr pRoot = xmlNewNode(nullptr, BAD_CAST "Message");
        xmlNewProp(pRoot, BAD_CAST "version", BAD_CAST "v1.0");
        // From here the document owns the root and what is added below it, so xmlFreeDoc releases
        // the whole tree.
        xmlDocSetRootElement(pDoc, pRoot);
        AddText(pRoot, "Sequence", iDoc < vecSequences.size() ? vecSequences[iDoc] : std::string());
        AddText(pRoot, "Type", "REQ");
        AddText(pRoot, "Token", stEnvelope.strToken);
        AddText(pRoot, "Command", "NOTIFY_DEVICE_ADD");
        AddText(pRoot, "DataRandomKey", stEnvelope.strDataKey);
        AddText(pRoot, "SecuID", stEnvelope.strSecuID);
        xmlNodePtr pList = xmlNewChild(xmlNewChild(pRoot, nullptr, BAD_CAST "Pack", nullptr), nullptr,
                                       BAD_CAST "AddDevicesReq", nullptr);
        const size_t nEnd = std::min(nFirst + kBatchSize, vecDevices.size());
        for (size_t i = nFirst; i < nEnd; ++i) {
            const orvanedesk::AddDeviceParam& stDevice = vecDevices[i];
            xmlNodePtr pDevice = xmlNewChild(pList, nullptr, BAD_CAST "Device", nullptr);
            AddText(pDevice, "Name", stDevice.strName);
            AddText(pDevice, "Guid", stDevice.strGUID);
            // The index i runs over the whole list, not the batch: device 500, first in the second
            // document, takes logins 1000 and 1001. vecLogins must therefore hold two entries for
            // every device.
            AddText(pDevice, "UserName", vecLogins[2 * i]);
            AddText(pDevice, "Pwd", vecLogins[2 * i + 1]);
            xmlNodePtr pNetwork = xmlNewChild(xmlNewChild(pDevice, nullptr, BAD_CAST "Networks", nullptr), nullptr,
                                              BAD_CAST "Network", nullptr);
            AddText(pNetwork, "Ip", stDevice.stLoginInfo.strAddress);
            AddText(pNetwork, "Port", std::to_string(stDevice.stLoginInfo.usPort));
        }
        xmlChar* pBuffer = nullptr;
        int iSize = 0;
        // libxml2 allocates the buffer, which is released with xmlFree below. The size leaves out
        // the terminating zero, so the one sent is appended separately.
        xmlDocDumpFormatMemoryEnc(pDoc, &pBuffer, &iSize, "UTF-8", 1);
        std::string strText(reinterpret_cast<const char*>(pBuffer), static_cast<size_t>(iSize));
        strText.push_back('\0');
        vecTexts.push_back(std::move(strText));
        xmlFree(pBuffer);
        xmlFreeDoc(pDoc);
    }
    return vecTexts;
}

}  // namespace TamberBench
