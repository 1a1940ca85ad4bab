#include <cctype>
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

namespace {

const std::string kBad = "\xEF\xBF\xBD";  // U+FFFD

enum class Direction { kToUtf8, kFromUtf8 };

struct ReplaceCase {
    const char* pszName;
    const char* pszCodePage;
    Direction eDirection;
    std::string strInput;
    std::string strOutput;
};

void PrintTo(const ReplaceCase& c, std::ostream* pStream) { *pStream << c.pszName; }

class CodePageReplacing : public ::testing::TestWithParam<ReplaceCase> {
protected:
    ~CodePageReplacing() override { Corvel::CodePage::SetLocalCodePage("UTF-8"); }
};

TEST_P(CodePageReplacing, ReplacesOnlyWhatCannotBeConverted) {
    const ReplaceCase& c = GetParam();
    Corvel::CodePage::SetLocalCodePage(c.pszCodePage);
    std::string strOut = "stale";
    const bool bOk = c.eDirection == Direction::kToUtf8 ? Corvel::CodePage::LocalToUtf8Replacing(c.strInput, strOut)
                                                        : Corvel::CodePage::Utf8ToLocalReplacing(c.strInput, strOut);
    EXPECT_TRUE(bOk);
    EXPECT_EQ(strOut, c.strOutput);
}

// Every byte that starts no character is one replacement, and the next byte is read afresh.
INSTANTIATE_TEST_SUITE_P(
    Cases, CodePageReplacing,
    ::testing::Values(
        ReplaceCase{"Utf8Valid", "UTF-8", Direction::kToUtf8, "caf\xC3\xA9 \xE4\xB8\xAD", "caf\xC3\xA9 \xE4\xB8\xAD"},
        ReplaceCase{"Utf8LatinByte", "UTF-8", Direction::kToUtf8, "caf\xE9", "caf" + kBad},
        ReplaceCase{"Utf8LatinByteInside", "UTF-8", Direction::kToUtf8, "caf\xE9s", "caf" + kBad + "s"},
        ReplaceCase{"Utf8CutAtEnd", "UTF-8", Direction::kToUtf8, "a\xE4\xB8", "a" + kBad + kBad},
        ReplaceCase{"Utf8CutBeforeAscii", "UTF-8", Direction::kToUtf8, "\xE4\xB8" "b", kBad + kBad + "b"},
        ReplaceCase{"Utf8CutBeforeCharacter", "UTF-8", Direction::kToUtf8, "\xF0\x9F\xC3\xA9", kBad + kBad + "\xC3\xA9"},
        ReplaceCase{"Utf8StrayContinuation", "UTF-8", Direction::kToUtf8, "\x80x", kBad + "x"},
        ReplaceCase{"Utf8Overlong", "UTF-8", Direction::kToUtf8, "\xC0\xAF", kBad + kBad},
        ReplaceCase{"Utf8Surrogate", "UTF-8", Direction::kToUtf8, "\xED\xA0\x80", kBad + kBad + kBad},
        ReplaceCase{"Latin1EveryByte", "ISO-8859-1", Direction::kToUtf8, "caf\xE9 \xFF", "caf\xC3\xA9 \xC3\xBF"},
        ReplaceCase{"GbkValid", "GBK", Direction::kToUtf8, "\xD6\xD0\xCE\xC4", "\xE4\xB8\xAD\xE6\x96\x87"},
        ReplaceCase{"GbkCutAtEnd", "GBK", Direction::kToUtf8, "a\xD6", "a" + kBad},
        ReplaceCase{"GbkBadTrailByte", "GBK", Direction::kToUtf8, "\xD6 b\xD6\xD0", kBad + " b\xE4\xB8\xAD"},
        ReplaceCase{"Gb18030FourBytes", "GB18030", Direction::kToUtf8, "\x81\x30\x81\x30", "\xC2\x80"},
        ReplaceCase{"Gb18030CutFourBytes", "GB18030", Direction::kToUtf8, "\x81\x30\x81", kBad + "0" + kBad},

        ReplaceCase{"Latin1NoForm", "ISO-8859-1", Direction::kFromUtf8, "caf\xC3\xA9 \xE4\xB8\xAD!", "caf\xE9 ?!"},
        ReplaceCase{"Latin1FourByteCharacter", "ISO-8859-1", Direction::kFromUtf8, "\xF0\x9F\x98\x80\xC3\xA9", "?\xE9"},
        ReplaceCase{"Latin1InvalidByte", "ISO-8859-1", Direction::kFromUtf8, "a\xFF" "b", "a?b"},
        ReplaceCase{"Latin1CutAtEnd", "ISO-8859-1", Direction::kFromUtf8, "a\xE4\xB8", "a??"},
        ReplaceCase{"Latin1CutBeforeCharacter", "ISO-8859-1", Direction::kFromUtf8, "\xC3\xC3\xA9", "?\xE9"},
        ReplaceCase{"GbkNoForm", "GBK", Direction::kFromUtf8, "\xE4\xB8\xAD\xF0\x9F\x98\x80\xE6\x96\x87", "\xD6\xD0?\xCE\xC4"},
        ReplaceCase{"GbkInvalidByte", "GBK", Direction::kFromUtf8, "\xE4\xB8\xAD\x80", "\xD6\xD0?"},
        ReplaceCase{"Gb18030EveryCharacter", "GB18030", Direction::kFromUtf8, "\xC2\x80\xF0\x9F\x98\x80", "\x81\x30\x81\x30\x94\x39\xFC\x36"},
        ReplaceCase{"Utf8TargetGetsU+FFFD", "UTF-8", Direction::kFromUtf8, "caf\xE9", "caf" + kBad},
        ReplaceCase{"Empty", "GBK", Direction::kFromUtf8, "", ""}),
    [](const ::testing::TestParamInfo<ReplaceCase>& info) {
        std::string strName = info.param.pszName;
        for (char& c : strName) {
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        return strName;
    });

TEST(CodePageReplacingFailure, UnknownCodePageGivesNothing) {
    Corvel::CodePage::SetLocalCodePage("NO-SUCH-CODE-PAGE");
    std::string strUtf8 = "stale";
    std::string strLocal = "stale";
    EXPECT_FALSE(Corvel::CodePage::LocalToUtf8Replacing("abc", strUtf8));
    EXPECT_FALSE(Corvel::CodePage::Utf8ToLocalReplacing("abc", strLocal));
    Corvel::CodePage::SetLocalCodePage("UTF-8");
    EXPECT_EQ(strUtf8, "");
    EXPECT_EQ(strLocal, "");
}

// One pass over the text, however many bytes go wrong: a megabyte of them, mixed with good
// characters, crosses the growing output many times.
TEST(CodePageReplacingLength, LongTextOfBadBytesConvertsWhole) {
    std::string strInput;
    for (int i = 0; i < 256 * 1024; ++i) {
        strInput += "\xFF" "a\xE4\xB8\xAD";
    }
    std::string strUtf8;
    ASSERT_TRUE(Corvel::CodePage::LocalToUtf8Replacing(strInput, strUtf8));
    EXPECT_EQ(strUtf8.size(), 256u * 1024u * (3 + 1 + 3));
    EXPECT_EQ(strUtf8.substr(0, 7), kBad + "a\xE4\xB8\xAD");
    EXPECT_EQ(strUtf8.substr(strUtf8.size() - 7), kBad + "a\xE4\xB8\xAD");
}

}  // namespace
