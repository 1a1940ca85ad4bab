#pragma once

// Record comparison along the same VisitFields list that the reader and the writer walk, so
// that a field is named once per record and no comparison can leave one out.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Tamber {
struct Pack;
}

namespace ParseXmlHelper {

// Walks the fields of two records of one type side by side and keeps the first difference.
// Texts and integers compare by value and nested records field by field; list entries and the
// pack's record compare either as the same objects (the records' equality) or by their
// contents (what the tests need of records read back).
class CFieldComparer {
public:
    enum class Entries { kSameObjects, kEqualContents };

    explicit CFieldComparer(Entries eEntries) : m_eEntries(eEntries) {}

    void Text(const char* pszName, const std::string& strFirst, const std::string& strSecond);
    void Int(const char* pszName, int32_t iFirst, int32_t iSecond);

    template <class Record>
    void Nested(const char* pszName, const Record& first, const Record& second) {
        if (m_bDiffers) {
            return;
        }
        const size_t nOuter = Enter(pszName);
        Record::VisitFields(*this, first, second);
        m_strPath.resize(nOuter);
    }
    void Nested(const char* pszName, const Tamber::Pack& first, const Tamber::Pack& second);

    template <class Entry>
    void List(const char* pszEntryName, const std::vector<std::shared_ptr<Entry>>& vecFirst,
              const std::vector<std::shared_ptr<Entry>>& vecSecond) {
        if (m_bDiffers) {
            return;
        }
        if (vecFirst.size() != vecSecond.size()) {
            Differ(pszEntryName, Count(vecFirst.size()) + " vs " + Count(vecSecond.size()));
            return;
        }
        for (size_t i = 0; i < vecFirst.size() && !m_bDiffers; ++i) {
            const std::string strEntry = std::string(pszEntryName) + "[" + std::to_string(i) + "]";
            const Entry* pFirst = vecFirst[i].get();
            const Entry* pSecond = vecSecond[i].get();
            if (pFirst == pSecond) {
                continue;
            }
            if (pFirst == nullptr || pSecond == nullptr) {
                Differ(strEntry.c_str(), std::string(Presence(pFirst)) + " vs " + Presence(pSecond));
            } else if (m_eEntries == Entries::kSameObjects) {
                Differ(strEntry.c_str(), "other entry objects");
            } else {
                Nested(strEntry.c_str(), *pFirst, *pSecond);
            }
        }
    }

    bool Differs() const { return m_bDiffers; }
    // The first difference as "<path>: <first> vs <second>", such as
    // "Device[1].Networks.Network[0].Port: 80 vs 0"; empty while the records are equal.
    const std::string& Difference() const { return m_strDifference; }

private:
    // Appends the step to the path and gives the path's length before it.
    size_t Enter(const char* pszStep);
    void Differ(const char* pszName, const std::string& strWhat);
    static std::string Count(size_t nEntries);
    static const char* Presence(const void* pEntry) { return pEntry != nullptr ? "an entry" : "none"; }

    const Entries m_eEntries;
    std::string m_strPath;  // of the record being walked: empty at the top, else ending in '.'
    bool m_bDiffers = false;
    std::string m_strDifference;
};

// The records' equality: every field equal, list entries and the pack's record the same objects.
template <class Record>
bool FieldsEqual(const Record& first, const Record& second) {
    CFieldComparer comparer(CFieldComparer::Entries::kSameObjects);
    Record::VisitFields(comparer, first, second);
    return !comparer.Differs();
}

// Where two records differ when list entries and the pack's record compare by their contents;
// empty when nowhere.
template <class Record>
std::string FirstDifference(const Record& first, const Record& second) {
    CFieldComparer comparer(CFieldComparer::Entries::kEqualContents);
    Record::VisitFields(comparer, first, second);
    return comparer.Difference();
}

}  // namespace ParseXmlHelper
