/*
 * Runs one table of source, search and replacement texts through StringReplace, with edge cases
 * such as empty input, overlapping matches and embedded zeros.
 */
#include <gtest/gtest.h>

#include "corvel/StringUtil.h"

namespace {

struct ReplaceCase {
    const char* pszName;
    std::string strSource, strFind, strReplace, strExpected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// raw bytes of the struct.
void PrintTo(const ReplaceCase& c, std::ostream* pStream) { *pStream << c.pszName; }

class StringReplace : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(StringReplace, ReplacesEveryOccurrence) {
    const ReplaceCase& c = GetParam();
    EXPECT_EQ(Corvel::StringUtil::StringReplace(c.strSource, c.strFind, c.strReplace), c.strExpected);
}

// "aaaa" with "aaa" gives "ba" because the scan goes on behind a match, and "ab" with "a" to "aa"
// gives "aab" because inserted text is not searched again. Case names become test names, so they
// must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, StringReplace,
    ::testing::Values(ReplaceCase{"Several", "a&b&c", "&", "&amp;", "a&amp;b&amp;c"},
                      ReplaceCase{"AtBothEnds", "xax", "x", "yy", "yyayy"},
                      ReplaceCase{"NonOverlappingLeftToRight", "aaaa", "aaa", "b", "ba"},
                      ReplaceCase{"ReplacementHoldsFind", "ab", "a", "aa", "aab"},
                      ReplaceCase{"ToNothing", "a-b-", "-", "", "ab"},
                      ReplaceCase{"NotFound", "abc", "z", "y", "abc"},
                      ReplaceCase{"EmptyFindReplacesNothing", "abc", "", "y", "abc"},
                      ReplaceCase{"EmptySource", "", "a", "b", ""},
                      ReplaceCase{"EmbeddedZero", std::string("a\0b", 3), std::string("\0", 1), "-", "a-b"}),
    [](const ::testing::TestParamInfo<ReplaceCase>& info) { return info.param.pszName; });

}  // namespace
