#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

namespace Peltrix {

// One value bound to a "?" placeholder: a text (its bytes as they are) or an integer.
// Converts implicitly, so that a call reads Execute(strSql, {strGuid, usPort, bAutoAdded}).
class CSQLite3Param {
public:
    enum Kind { kText, kInteger };

    CSQLite3Param(std::string strText) : m_eKind(kText), m_strText(std::move(strText)) {}
    CSQLite3Param(const char* pszText) : m_eKind(kText), m_strText(pszText) {}
    template <typename T, typename = std::enable_if_t<std::is_integral<T>::value>>
    CSQLite3Param(T iValue) : m_eKind(kInteger), m_iValue(static_cast<int64_t>(iValue)) {}

    Kind GetKind() const { return m_eKind; }
    const std::string& GetText() const { return m_strText; }
    int64_t GetInteger() const { return m_iValue; }

private:
    Kind m_eKind;
    std::string m_strText;
    int64_t m_iValue = 0;
};

}  // namespace Peltrix
