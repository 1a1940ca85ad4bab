#pragma once

// Comparing and filling records for the tests, both along the records' own field lists, so a
// field added to a record is compared and given a value without touching the tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "logical/NetworkComm/protocol/FieldComparer.h"
#include "logical/NetworkComm/protocol/Pack.h"

namespace TamberTest {

// Every field equal, list entries and pack records compared by their contents; a failure
// names the first field that differs.
template <class Record>
::testing::AssertionResult SameFields(const Record& first, const Record& second) {
    const std::string strDifference = ParseXmlHelper::FirstDifference(first, second);
    if (strDifference.empty()) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "first difference: " << strDifference;
}

// Gives each field a value of its own, so that a field read into another shows: the n-th text
// is the base text followed by n (all empty when the base is), the n-th integer the base moved
// n towards the other limit, and each list gets two entries filled the same way. A pack is
// left to the caller.
class CFieldFiller {
public:
    CFieldFiller(const std::string& strText, int32_t iValue) : m_strText(strText), m_iValue(iValue) {}

    void Text(const char* /*pszName*/, std::string& strField) {
        strField = m_strText.empty() ? "" : m_strText + std::to_string(m_iNext);
        ++m_iNext;
    }
    void Int(const char* /*pszName*/, int32_t& iField) {
        iField = m_iValue > 0 ? m_iValue - m_iNext : m_iValue + m_iNext;
        ++m_iNext;
    }
    template <class Record>
    void Nested(const char* /*pszName*/, Record& record) {
        Record::VisitFields(*this, record);
    }
    void Nested(const char* /*pszName*/, Tamber::Pack& /*pack*/) {}
    template <class Entry>
    void List(const char* /*pszEntryName*/, std::vector<std::shared_ptr<Entry>>& vecList) {
        for (int i = 0; i < 2; ++i) {
            auto pEntry = std::make_shared<Entry>();
            Entry::VisitFields(*this, *pEntry);
            vecList.push_back(pEntry);
        }
    }

private:
    const std::string m_strText;
    const int32_t m_iValue;
    int32_t m_iNext = 0;
};

template <class Record>
Record Filled(const std::string& strText, int32_t iValue) {
    Record record;
    CFieldFiller filler(strText, iValue);
    Record::VisitFields(filler, record);
    return record;
}

}  // namespace TamberTest
