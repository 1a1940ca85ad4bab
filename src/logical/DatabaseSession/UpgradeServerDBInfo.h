#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Tamber {

// One row of table UpgradeServer. A new record is all zero; each text field holds at most
// kMaxTextBytes bytes followed by at least one NUL.
struct UpgradeServerDBInfo {
    static constexpr size_t kMaxTextBytes = 64;
    static constexpr size_t kFieldSize = kMaxTextBytes + 1;

    char GUID[kFieldSize] = {};
    char Name[kFieldSize] = {};
    char LoginAddress[kFieldSize] = {};
    uint16_t LoginPort = 0;
    bool AutoAdded = false;

    // Clears the field and copies the text into it, cut to kMaxTextBytes at a character
    // boundary of the local code page.
    static void SetText(char (&szField)[kFieldSize], const std::string& strText);

    // The longest start of the text that has at most nMaxBytes bytes and does not end inside
    // a character of the local code page. A text that is not valid in the code page is cut
    // at nMaxBytes bytes.
    static std::string CutText(const std::string& strText, size_t nMaxBytes);
};

}  // namespace Tamber
