#include "logical/NetworkComm/protocol/FieldComparer.h"

#include <typeinfo>

#include "logical/NetworkComm/protocol/AddDevicesReq.h"
#include "logical/NetworkComm/protocol/DHShareKeyReq.h"
#include "logical/NetworkComm/protocol/DHShareKeyRsp.h"
#include "logical/NetworkComm/protocol/DelDevicesReq.h"
#include "logical/NetworkComm/protocol/DeviceUpdateInfosPost.h"
#include "logical/NetworkComm/protocol/NotifyDevUpdateStates.h"
#include "logical/NetworkComm/protocol/Pack.h"
#include "logical/NetworkComm/protocol/ResponseStatus.h"
#include "logical/NetworkComm/protocol/SetDevUpdateReqs.h"

namespace ParseXmlHelper {

namespace {

// Compares two pack records of one dynamic type field by field when that type is Record.
template <class Record>
bool CompareAs(CFieldComparer& comparer, const Tamber::IPackContent& first, const Tamber::IPackContent& second) {
    const auto* pFirst = dynamic_cast<const Record*>(&first);
    if (pFirst == nullptr) {
        return false;
    }
    comparer.Nested(first.GetNodeName().c_str(), *pFirst, dynamic_cast<const Record&>(second));
    return true;
}

template <class... Records>
bool CompareAsOneOf(CFieldComparer& comparer, const Tamber::IPackContent& first, const Tamber::IPackContent& second) {
    return (CompareAs<Records>(comparer, first, second) || ...);
}

std::string KindOf(const Tamber::IPackContent* pRecord) {
    return pRecord != nullptr ? pRecord->GetNodeName() : "none";
}

}  // namespace

void CFieldComparer::Text(const char* pszName, const std::string& strFirst, const std::string& strSecond) {
    if (!m_bDiffers && strFirst != strSecond) {
        Differ(pszName, "\"" + strFirst + "\" vs \"" + strSecond + "\"");
    }
}

void CFieldComparer::Int(const char* pszName, int32_t iFirst, int32_t iSecond) {
    if (!m_bDiffers && iFirst != iSecond) {
        Differ(pszName, std::to_string(iFirst) + " vs " + std::to_string(iSecond));
    }
}

void CFieldComparer::Nested(const char* pszName, const Tamber::Pack& first, const Tamber::Pack& second) {
    const Tamber::IPackContent* pFirst = first.Content.get();
    const Tamber::IPackContent* pSecond = second.Content.get();
    if (m_bDiffers || pFirst == pSecond) {
        return;
    }
    if (pFirst == nullptr || pSecond == nullptr || typeid(*pFirst) != typeid(*pSecond)) {
        Differ(pszName, KindOf(pFirst) + " vs " + KindOf(pSecond));
    } else if (m_eEntries == Entries::kSameObjects) {
        Differ(pszName, "other record objects");
    } else {
        const size_t nOuter = Enter(pszName);
        const bool bListed = CompareAsOneOf<Tamber::DHShareKeyReq, Tamber::DHShareKeyRsp, Tamber::ResponseStatus,
                                            Tamber::AddDevicesReq, Tamber::DelDevicesReq, Tamber::SetDevUpdateReqs,
                                            Tamber::DeviceUpdateInfosPost, Tamber::NotifyDevUpdateStates>(
            *this, *pFirst, *pSecond);
        m_strPath.resize(nOuter);
        if (!bListed) {
            Differ(pszName, "records of a kind without a field list");
        }
    }
}

size_t CFieldComparer::Enter(const char* pszStep) {
    const size_t nOuter = m_strPath.size();
    m_strPath += pszStep;
    m_strPath += '.';
    return nOuter;
}

void CFieldComparer::Differ(const char* pszName, const std::string& strWhat) {
    m_bDiffers = true;
    m_strDifference = m_strPath + pszName + ": " + strWhat;
}

std::string CFieldComparer::Count(size_t nEntries) {
    return std::to_string(nEntries) + (nEntries == 1 ? " entry" : " entries");
}

}  // namespace ParseXmlHelper
