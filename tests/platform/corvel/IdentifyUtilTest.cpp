/*
 * Checks that GetTokenValue gives the SHA-256 digest of its input as lower-case hexadecimal text,
 * returning 0 on success. Known digests cover ordinary data, and two separate tests cover a null
 * pointer with and without a length.
 */
#include <gtest/gtest.h>

#include "corvel/IdentifyUtil.h"

namespace {

struct TokenCase {
    const char* pszName;
    std::string strData;
    const char* pszToken;
};

void PrintTo(const TokenCase& c, std::ostream* pStream) { *pStream << c.pszName; }

class GetTokenValue : public ::testing::TestWithParam<TokenCase> {};

TEST_P(GetTokenValue, IsLowerCaseSha256Hex) {
    const TokenCase& c = GetParam();
    // Old content must be replaced, not appended to.
    std::string strToken = "stale";
    EXPECT_EQ(Corvel::IdentifyUtil::GetTokenValue(c.strData.data(), c.strData.size(), strToken), 0u);
    EXPECT_EQ(strToken, c.pszToken);
}

// The zero-byte case passes its length 3 explicitly, since a plain literal would end after the
// "a"; its digest shows that the length counts, not a terminator.
INSTANTIATE_TEST_SUITE_P(
    KnownDigests, GetTokenValue,
    ::testing::Values(
        TokenCase{"Empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        TokenCase{"Abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        TokenCase{"WithZeroByte", std::string("a\0b", 3),
                  "59b271ae1bbcb1d31d41929817f4b16fb439eb4f31520b5ad1d5ce98920a7138"}),
    [](const ::testing::TestParamInfo<TokenCase>& info) { return info.param.pszName; });

// Nothing is read at length zero, so null gives the same digest as the Empty case above.
TEST(GetTokenValueNull, NullWithLengthZeroIsDigestOfNothing) {
    std::string strToken;
    EXPECT_EQ(Corvel::IdentifyUtil::GetTokenValue(nullptr, 0, strToken), 0u);
    EXPECT_EQ(strToken, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

// Four bytes cannot be read from null, so the result is an error code and an empty token.
TEST(GetTokenValueNull, NullWithLengthFailsWithEmptyToken) {
    std::string strToken = "stale";
    EXPECT_NE(Corvel::IdentifyUtil::GetTokenValue(nullptr, 4, strToken), 0u);
    EXPECT_EQ(strToken, "");
}

}  // namespace
