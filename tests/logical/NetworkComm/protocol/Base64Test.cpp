#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "logical/NetworkComm/protocol/Base64.h"

namespace {

// The encoder allocates the text and the caller must release it with free, so the text is copied
// first. A null result becomes "<null>", which matches no expected text here.
std::string Encode(const std::string& strBytes, int32_t* piLength = nullptr) {
    char* pszText = nullptr;
    const int32_t iLength =
        base64_encode(reinterpret_cast<const unsigned char*>(strBytes.data()), static_cast<int32_t>(strBytes.size()),
                      &pszText);
    if (piLength != nullptr) {
        *piLength = iLength;
    }
    std::string strText = pszText != nullptr ? pszText : "<null>";
    std::free(pszText);
    return strText;
}

// The string form, into a string that holds a longer text before, which the result replaces.
std::string EncodeInto(const std::string& strBytes, int32_t* piLength) {
    std::string strText(200, '#');
    *piLength = base64_encode_into(reinterpret_cast<const unsigned char*>(strBytes.data()),
                                   static_cast<int32_t>(strBytes.size()), strText);
    return strText;
}

// Decodes into a buffer with room to spare; the result is the count, the bytes the decoded text.
int32_t Decode(const char* pszText, std::string& strBytes) {
    // Four characters decode to at most three bytes, so the length of the text is already enough;
    // the 4 added bytes also give empty text a real buffer.
    std::vector<unsigned char> vecOut(std::string(pszText).size() + 4, 0);
    const int32_t iResult = base64_decode(pszText, vecOut.data());
    // A negative result must not reach the cast, where -1 would become a huge length; strBytes is
    // emptied instead.
    strBytes.assign(reinterpret_cast<const char*>(vecOut.data()), iResult > 0 ? static_cast<size_t>(iResult) : 0);
    return iResult;
}

struct Vector {
    // A std::string, because the bytes may include zeros.
    std::string strBytes;
    const char* pszText;
};

class Base64Vectors : public ::testing::TestWithParam<Vector> {};

TEST_P(Base64Vectors, EncodeAndDecode) {
    int32_t iLength = -2;
    EXPECT_EQ(Encode(GetParam().strBytes, &iLength), GetParam().pszText);
    EXPECT_EQ(iLength, static_cast<int32_t>(std::string(GetParam().pszText).size()));
    iLength = -2;
    EXPECT_EQ(EncodeInto(GetParam().strBytes, &iLength), GetParam().pszText);
    EXPECT_EQ(iLength, static_cast<int32_t>(std::string(GetParam().pszText).size()));
    std::string strBytes;
    EXPECT_EQ(Decode(GetParam().pszText, strBytes), static_cast<int32_t>(GetParam().strBytes.size()));
    EXPECT_EQ(strBytes, GetParam().strBytes);
}

// The last vector passes its length of 5 because a C string would end at the leading zero byte.
// Its bytes 00 FF FE split into the six-bit values 0, 15, 63 and 62, giving "AP/+", which covers
// both symbols of the alphabet.
INSTANTIATE_TEST_SUITE_P(Rfc4648, Base64Vectors,
                         ::testing::Values(Vector{"", ""}, Vector{"f", "Zg=="}, Vector{"fo", "Zm8="},
                                           Vector{"foo", "Zm9v"}, Vector{"foob", "Zm9vYg=="},
                                           Vector{"fooba", "Zm9vYmE="}, Vector{"foobar", "Zm9vYmFy"},
                                           Vector{std::string("\x00\xff\xfe\x80?", 5), "AP/+gD8="}));

TEST(Base64, EncodedLengths) {
    const std::pair<size_t, const char*> cases[] = {{16, "=="}, {32, "="}, {48, ""}};
    for (const auto& c : cases) {
        const std::string strText = Encode(std::string(c.first, '\x7f'));
        int32_t iLength = 0;
        EXPECT_EQ(EncodeInto(std::string(c.first, '\x7f'), &iLength), strText) << c.first;
        EXPECT_EQ(strText.size(), (c.first + 2) / 3 * 4) << c.first;
        const std::string strEnd = c.second;
        EXPECT_EQ(strText.substr(strText.size() - strEnd.size()), strEnd);
        EXPECT_NE(strText[strText.size() - strEnd.size() - 1], '=');
    }
}

TEST(Base64, NoInputBytesButALengthFails) {
    char* pszText = nullptr;
    EXPECT_EQ(base64_encode(nullptr, 3, &pszText), -1);
    EXPECT_EQ(pszText, nullptr);
    EXPECT_EQ(base64_encode(reinterpret_cast<const unsigned char*>("abc"), 3, nullptr), -1);
    std::string strText = "kept";
    EXPECT_EQ(base64_encode_into(nullptr, 3, strText), -1);
    EXPECT_EQ(strText, "kept");
    EXPECT_EQ(base64_encode_into(nullptr, 0, strText), 0);
    EXPECT_EQ(strText, "");
}

TEST(Base64, EveryByteValueRoundTrips) {
    std::string strBytes;
    for (int i = 0; i < 256; ++i) {
        strBytes.push_back(static_cast<char>(i));
    }
    // 37 leaves a remainder of 1 when divided by 3, so the lengths 0, 37, 74 and so on go through
    // all three padding cases in turn.
    for (size_t n = 0; n <= strBytes.size(); n += 37) {
        std::string strDecoded;
        const std::string strPart = strBytes.substr(0, n);
        EXPECT_EQ(Decode(Encode(strPart).c_str(), strDecoded), static_cast<int32_t>(n));
        EXPECT_EQ(strDecoded, strPart);
    }
}

struct DecodeCase {
    const char* pszName;
    const char* pszText;
    int32_t iResult;
};

class Base64Decode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Base64Decode, StopsOrFailsAsTheGroupSays) {
    std::string strBytes;
    EXPECT_EQ(Decode(GetParam().pszText, strBytes), GetParam().iResult);
}

// A character outside the alphabet in the first place of a group ends decoding and the count so
// far is returned, so "Zm9v!Zm9v" gives 3. In a later place it fails the whole call with -1, as
// does a group cut short. A padded group is the last one read: "Zg==Zm9v" gives 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, Base64Decode,
    ::testing::Values(DecodeCase{"GroupStartingOutsideTheAlphabetEnds", "Zm9v!Zm9v", 3},
                      DecodeCase{"WhiteSpaceEnds", "Zm9v Zm9v", 3}, DecodeCase{"PaddedGroupEnds", "Zg==Zm9v", 1},
                      DecodeCase{"OnePaddingEnds", "Zm8=Zm9v", 2}, DecodeCase{"SecondPlaceOutside", "Z!9v", -1},
                      DecodeCase{"SecondPlacePadding", "Z===", -1}, DecodeCase{"ThirdPlaceOutside", "Zm!v", -1},
                      DecodeCase{"PaddingThenCharacter", "Zg=v", -1}, DecodeCase{"FourthPlaceOutside", "Zm9!", -1},
                      DecodeCase{"CutGroup", "Zm9", -1}, DecodeCase{"CutAfterOne", "Z", -1}),
    [](const ::testing::TestParamInfo<DecodeCase>& info) { return info.param.pszName; });

TEST(Base64, CharIndex) {
    // '\xC3' is negative where char is signed, so the lookup has to cope with values below zero as
    // well as with ASCII.
    const std::pair<char, int32_t> cases[] = {{'A', 0},  {'Z', 25}, {'a', 26}, {'z', 51},  {'0', 52},  {'9', 61},
                                              {'+', 62}, {'/', 63}, {'=', -1}, {'\0', -1}, {'-', -1}, {'\xC3', -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(base64_char_index(c.first), c.second) << static_cast<int>(c.first);
    }
}

}  // namespace
