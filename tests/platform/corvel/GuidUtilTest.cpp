/*
 * Checks the form and uniqueness of generated GUID texts. A helper judges the form, and it is
 * itself tried on two texts it must reject.
 */
#include <gtest/gtest.h>
#include <cctype>
#include <set>

#include "corvel/GuidUtil.h"

namespace {

// 8-4-4-4-12 upper-case hexadecimal digits, version 4, variant 10xx.
bool IsVersion4Guid(const std::string& strGuid) {
    if (strGuid.size() != 36) {
        return false;
    }
    for (size_t i = 0; i < strGuid.size(); ++i) {
        const bool bDash = i == 8 || i == 13 || i == 18 || i == 23;
        const char c = strGuid[i];
        if (bDash ? c != '-' : !(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    // Index 14 opens the third group and holds the version; index 19 opens the fourth, where the
    // bits 10xx allow only 8, 9, A or B.
    return strGuid[14] == '4' && std::string("89AB").find(strGuid[19]) != std::string::npos;
}

TEST(CreateGuid, IsUpperCaseVersion4Text) {
    for (int i = 0; i < 200; ++i) {
        const std::string strGuid = Corvel::GuidUtil::CreateGuid();
        ASSERT_TRUE(IsVersion4Guid(strGuid)) << strGuid;
    }
    // The first text fails for its lower-case letters, the second for version 3.
    EXPECT_FALSE(IsVersion4Guid("a6bfdd71-3eea-4e7b-aee2-30a935b5b252"));
    EXPECT_FALSE(IsVersion4Guid("A6BFDD71-3EEA-3E7B-AEE2-30A935B5B252"));
}

TEST(CreateGuid, IsNewOnEveryCall) {
    std::set<std::string> setSeen;
    for (int i = 0; i < 5000; ++i) {
        // insert reports false in second when the text was seen before.
        ASSERT_TRUE(setSeen.insert(Corvel::GuidUtil::CreateGuid()).second);
    }
}

}  // namespace
