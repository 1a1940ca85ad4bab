#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "peltrix/PeltrixExport.h"

namespace Peltrix {

// What the wrapper throws: SQLite's result code (or the code of the wrapper's own refusal)
// and the message, which is also the what() text.
class PELTRIX_API CSQlite3Error : public std::runtime_error {
public:
    CSQlite3Error(int32_t iErrorCode, const std::string& strMessage);
    ~CSQlite3Error() override;

    int32_t GetErrorCode() const { return m_iErrorCode; }
    std::string GetErrorMessage() const { return what(); }

private:
    int32_t m_iErrorCode;
};

}  // namespace Peltrix
