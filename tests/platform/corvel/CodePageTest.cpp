/*
 * Checks conversion between UTF-8 and a selectable local code page, in both directions. The code
 * page is a setting shared by the whole process, so both fixtures put UTF-8 back in their
 * destructors, and a test that needs another one sets it first. Successful conversions are
 * compared byte by byte, while failing ones must return false and clear the output.
 */
#include <gtest/gtest.h>

#include "corvel/CodePage.h"

namespace {

class CodePage : public ::testing::Test {
protected:
    ~CodePage() override { Corvel::CodePage::SetLocalCodePage("UTF-8"); }
};

TEST_F(CodePage, DefaultsToUtf8AndPassesValidTextThrough) {
    EXPECT_EQ(Corvel::CodePage::GetLocalCodePage(), "UTF-8");
    // Two bytes for U+00E9 and three for U+4E2D, so multi-byte sequences of both lengths pass
    // through.
    const std::string strText = "caf\xC3\xA9 \xE4\xB8\xAD";
    std::string strUtf8, strLocal;
    EXPECT_TRUE(Corvel::CodePage::LocalToUtf8(strText, strUtf8));
    EXPECT_EQ(strUtf8, strText);
    EXPECT_TRUE(Corvel::CodePage::Utf8ToLocal(strText, strLocal));
    EXPECT_EQ(strLocal, strText);
}

TEST_F(CodePage, SingleByteCodePageIsReallyConverted) {
    Corvel::CodePage::SetLocalCodePage("CP1252");
    std::string strUtf8, strLocal;
    // In CP1252 the byte 80 is the euro sign, which becomes E2 82 AC; in Latin-1 it would be a
    // control character, so the test tells the two apart.
    ASSERT_TRUE(Corvel::CodePage::LocalToUtf8("caf\xE9 \x80", strUtf8));
    EXPECT_EQ(strUtf8, "caf\xC3\xA9 \xE2\x82\xAC");
    ASSERT_TRUE(Corvel::CodePage::Utf8ToLocal(strUtf8, strLocal));
    EXPECT_EQ(strLocal, "caf\xE9 \x80");
}

TEST_F(CodePage, LongTextCrossesTheConversionBuffer) {
    Corvel::CodePage::SetLocalCodePage("CP1252");
    // Each E9 becomes the two bytes C3 A9, so 5000 bytes grow to 10000.
    const std::string strLocal(5000, '\xE9');
    std::string strUtf8, strBack;
    ASSERT_TRUE(Corvel::CodePage::LocalToUtf8(strLocal, strUtf8));
    EXPECT_EQ(strUtf8.size(), 10000u);
    ASSERT_TRUE(Corvel::CodePage::Utf8ToLocal(strUtf8, strBack));
    EXPECT_EQ(strBack, strLocal);
}

TEST_F(CodePage, EmptyTextConverts) {
    // The old content shows whether the output is really overwritten.
    std::string strOut = "stale";
    EXPECT_TRUE(Corvel::CodePage::LocalToUtf8("", strOut));
    EXPECT_EQ(strOut, "");
}

struct FailCase {
    const char* pszName;
    const char* pszCodePage;
    bool bToUtf8;
    std::string strInput;
};

// GoogleTest finds this by its name and prints the case's name instead of its raw bytes.
void PrintTo(const FailCase& c, std::ostream* pStream) { *pStream << c.pszName; }

class CodePageFailure : public ::testing::TestWithParam<FailCase> {
protected:
    ~CodePageFailure() override { Corvel::CodePage::SetLocalCodePage("UTF-8"); }
};

TEST_P(CodePageFailure, FailsWithEmptyResult) {
    const FailCase& c = GetParam();
    Corvel::CodePage::SetLocalCodePage(c.pszCodePage);
    std::string strOut = "stale";
    const bool bOk = c.bToUtf8 ? Corvel::CodePage::LocalToUtf8(c.strInput, strOut)
                               : Corvel::CodePage::Utf8ToLocal(c.strInput, strOut);
    EXPECT_FALSE(bOk);
    EXPECT_EQ(strOut, "");
}

// FF never occurs in UTF-8, C3 lacks its second byte, U+4E2D has no CP1252 form, and CP1252 leaves
// 81 undefined. The last case fails on the code page's name, whatever the text.
INSTANTIATE_TEST_SUITE_P(
    Cases, CodePageFailure,
    ::testing::Values(FailCase{"InvalidUtf8", "UTF-8", true, "ab\xFF"},
                      FailCase{"TruncatedUtf8", "CP1252", false, "ab\xC3"},
                      FailCase{"NoFormInLocal", "CP1252", false, "\xE4\xB8\xAD"},
                      FailCase{"UndefinedLocalByte", "CP1252", true, "\x81"},
                      FailCase{"UnknownCodePage", "NO-SUCH-CODE-PAGE", true, "abc"}),
    [](const ::testing::TestParamInfo<FailCase>& info) { return info.param.pszName; });

}  // namespace
