/*
 * Checks how the program's folder is found: from an environment variable if it holds text,
 * otherwise from the running executable, and with a slash at the end. The tests change that
 * variable for the whole process, so the fixture saves it on construction and restores it on
 * destruction.
 */
#include <cstdlib>
#include <gtest/gtest.h>
#include <unistd.h>

#include "corvel/FileUtil.h"

namespace {

// Restores the process's override (the test main sets one) after each case.
class GetCurExeDirUtf8 : public ::testing::Test {
protected:
    GetCurExeDirUtf8() {
        const char* pszValue = std::getenv(Corvel::FileUtil::kExeDirEnv);
        m_bHadValue = pszValue != nullptr;
        if (m_bHadValue) {
            // Copied because a later setenv may invalidate the pointer from getenv.
            m_strValue = pszValue;
        }
    }
    ~GetCurExeDirUtf8() override {
        if (m_bHadValue) {
            ::setenv(Corvel::FileUtil::kExeDirEnv, m_strValue.c_str(), 1);
        } else {
            ::unsetenv(Corvel::FileUtil::kExeDirEnv);
        }
    }

private:
    bool m_bHadValue;
    std::string m_strValue;
};

TEST_F(GetCurExeDirUtf8, OverrideGetsTrailingSeparator) {
    ::setenv(Corvel::FileUtil::kExeDirEnv, "/tmp/some dir", 1);
    EXPECT_EQ(Corvel::FileUtil::GetCurExeDirUtf8(), "/tmp/some dir/");
    ::setenv(Corvel::FileUtil::kExeDirEnv, "/tmp/other/", 1);
    EXPECT_EQ(Corvel::FileUtil::GetCurExeDirUtf8(), "/tmp/other/");
}

TEST_F(GetCurExeDirUtf8, WithoutOverrideIsTheExecutablesFolder) {
    ::unsetenv(Corvel::FileUtil::kExeDirEnv);
    char szExe[4096];
    // readlink adds no terminating zero, so the string below is built from the returned length.
    const ssize_t nLength = ::readlink("/proc/self/exe", szExe, sizeof(szExe) - 1);
    ASSERT_GT(nLength, 0);
    const std::string strExe(szExe, static_cast<size_t>(nLength));
    const std::string strDir = Corvel::FileUtil::GetCurExeDirUtf8();
    // Holds only while the test binary is named corvel_tests.
    EXPECT_EQ(strDir + "corvel_tests", strExe);
}

TEST_F(GetCurExeDirUtf8, EmptyOverrideIsIgnored) {
    ::setenv(Corvel::FileUtil::kExeDirEnv, "", 1);
    const std::string strDir = Corvel::FileUtil::GetCurExeDirUtf8();
    // Merely adding the separator to an empty override would give the root folder.
    EXPECT_NE(strDir, "/");
    EXPECT_EQ(strDir.back(), '/');
}

}  // namespace
