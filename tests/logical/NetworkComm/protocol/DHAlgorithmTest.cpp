#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "FailingRandomSource.h"
#include "logical/NetworkComm/protocol/DHAlgorithm.h"
#include "logical/NetworkComm/protocol/ShareKey.h"

namespace {

struct KeyTexts {
    std::string strP, strG, strPublic, strPrivate;
};

// Needs a group and returns false without one. On an object that has just a group, this call also
// creates the key pair, so GenerateShareKey fails before it and works after it.
bool MakeKey(CDHAlgorithm& dh, KeyTexts& stKey) {
    return dh.GenerateLocalKeyC(stKey.strP, stKey.strG, stKey.strPublic, stKey.strPrivate);
}

// Accepts whole bytes of two digits with no leading zero byte: "02" passes, while "2", "0a" and
// "0002" do not.
bool IsUpperHex(const std::string& strText) {
    return !strText.empty() && strText.size() % 2 == 0 && strText.compare(0, 2, "00") != 0 &&
           std::all_of(strText.begin(), strText.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F'); });
}

std::string ToLower(std::string strText) {
    std::transform(strText.begin(), strText.end(), strText.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    return strText;
}

// The process's object, with the group made the way the work thread makes it.
class DHAlgorithm : public ::testing::Test {
protected:
    // Runs once before the fixture's first test, so its tests see the same group and key pair.
    static void SetUpTestSuite() { Tamber::InitDHHelper(); }

    CDHAlgorithm& Dh() { return *g_pDHAlgorithm; }

    // Returns the raw result and cuts vecSecret to the bytes written; on failure the vector ends
    // up empty. iSize is the capacity reported to GenerateShareKey.
    int32_t Secret(const std::string& strPeer, std::vector<unsigned char>& vecSecret, int32_t iSize = 10240) {
        vecSecret.assign(static_cast<size_t>(iSize), 0);
        const int32_t iLength = Dh().GenerateShareKey(strPeer, vecSecret.data(), iSize);
        vecSecret.resize(iLength > 0 ? static_cast<size_t>(iLength) : 0);
        return iLength;
    }
};

TEST_F(DHAlgorithm, GroupAndKeysAreUpperCaseHexAndStayTheSame) {
    ASSERT_TRUE(g_pDHAlgorithm);
    KeyTexts stFirst, stSecond;
    ASSERT_TRUE(MakeKey(Dh(), stFirst));
    // 256 digits are 128 bytes, a prime of 1024 bits.
    EXPECT_EQ(stFirst.strP.size(), 256u);
    EXPECT_EQ(stFirst.strG, "02");
    EXPECT_TRUE(IsUpperHex(stFirst.strP));
    EXPECT_TRUE(IsUpperHex(stFirst.strPublic)) << stFirst.strPublic;
    EXPECT_TRUE(IsUpperHex(stFirst.strPrivate));
    EXPECT_NE(stFirst.strPublic, stFirst.strPrivate);
    // Asking again must hand out the existing key pair; a new one would no longer fit the public
    // key a peer has already received.
    ASSERT_TRUE(MakeKey(Dh(), stSecond));
    EXPECT_EQ(stSecond.strP, stFirst.strP);
    EXPECT_EQ(stSecond.strG, stFirst.strG);
    EXPECT_EQ(stSecond.strPublic, stFirst.strPublic);
    EXPECT_EQ(stSecond.strPrivate, stFirst.strPrivate);
}

TEST_F(DHAlgorithm, InvalidPeerKeysGiveNoSecret) {
    KeyTexts stKey;
    ASSERT_TRUE(MakeKey(Dh(), stKey));
    // p - 1, which lies outside the range of public keys.
    std::string strPMinusOne = stKey.strP;
    // p is an odd prime, so its last digit is odd and lowering the character by one needs no
    // borrow: 'B' becomes 'A' and '7' becomes '6'.
    strPMinusOne.back() = static_cast<char>(strPMinusOne.back() - 1);
    // The values 0, 1, p - 1 and p would give a secret of 0, 1 or p - 1 whatever the private key
    // is. Appending "00" multiplies p by 256, far out of range, and "zz" holds no number.
    const std::string aCases[] = {"", "zz", "-", "0", "1", "-05", stKey.strP, strPMinusOne, stKey.strP + "00"};
    for (const std::string& strPeer : aCases) {
        std::vector<unsigned char> vecSecret;
        EXPECT_EQ(Secret(strPeer, vecSecret), -1) << strPeer;
    }
}

TEST_F(DHAlgorithm, SecretFitsTheGroupAndTheBuffer) {
    KeyTexts stKey;
    ASSERT_TRUE(MakeKey(Dh(), stKey));
    std::vector<unsigned char> vecSecret;
    const int32_t iLength = Secret(stKey.strPublic, vecSecret);
    EXPECT_GE(iLength, 1);
    // A secret is a remainder modulo p, so it never needs more than the 128 bytes of p. It can be
    // shorter, since leading zero bytes are dropped.
    EXPECT_LE(iLength, 128);
    EXPECT_NE(vecSecret.front(), 0) << "leading zero bytes are not part of the secret";

    // Hexadecimal of either case, and only the leading digits count.
    std::vector<unsigned char> vecLower, vecTwo, vecTwoWithTail;
    EXPECT_EQ(Secret(ToLower(stKey.strPublic), vecLower), iLength);
    EXPECT_EQ(vecLower, vecSecret);
    ASSERT_GT(Secret("02", vecTwo), 0);
    ASSERT_GT(Secret("02xyz", vecTwoWithTail), 0);
    EXPECT_EQ(vecTwo, vecTwoWithTail);
    EXPECT_NE(vecTwo, vecSecret);

    std::vector<unsigned char> vecSmall;
    // A buffer one byte too small is refused rather than filled with a cut secret; the exact
    // length is enough.
    EXPECT_EQ(Secret(stKey.strPublic, vecSmall, iLength - 1), -1);
    EXPECT_EQ(Secret(stKey.strPublic, vecSmall, iLength), iLength);
}

TEST(DHAlgorithmWithoutKeys, EveryOperationFailsUntilThereIsAGroup) {
    CDHAlgorithm dh;
    KeyTexts stKey;
    EXPECT_FALSE(MakeKey(dh, stKey));
    unsigned char abySecret[256];
    EXPECT_EQ(dh.GenerateShareKey("02", abySecret, sizeof(abySecret)), -1);
    // A size of 0 bits is refused.
    EXPECT_FALSE(dh.GenerateParameters(0));
    ASSERT_TRUE(dh.GenerateParameters(512));
    // A group without a key pair computes no secret.
    EXPECT_EQ(dh.GenerateShareKey("02", abySecret, sizeof(abySecret)), -1);
    ASSERT_TRUE(MakeKey(dh, stKey));
    // 512 bits are 64 bytes, written as 128 digits.
    EXPECT_EQ(stKey.strP.size(), 128u);
    EXPECT_GT(dh.GenerateShareKey("02", abySecret, sizeof(abySecret)), 0);
}

TEST(DHAlgorithmRandom, SixteenBytesOnly) {
    CDHAlgorithm dh;
    for (int32_t iLength : {15, 32, 0, -16}) {
        unsigned char abyOut[32];
        // The pattern covers the full 32 bytes, so a write of any length before the refusal would
        // show.
        std::memset(abyOut, 0xAB, sizeof(abyOut));
        EXPECT_EQ(dh.GenerateRandomBytes(abyOut, iLength), -1) << iLength;
        EXPECT_TRUE(std::all_of(abyOut, abyOut + sizeof(abyOut), [](unsigned char c) { return c == 0xAB; }));
    }
    unsigned char abyFirst[16] = {0}, abySecond[16] = {0};
    // Success returns the number of bytes, 16, not 0.
    EXPECT_EQ(dh.GenerateRandomBytes(abyFirst, 16), 16);
    EXPECT_EQ(dh.GenerateRandomBytes(abySecond, 16), 16);
    EXPECT_NE(std::memcmp(abyFirst, abySecond, 16), 0);
}

TEST(DHAlgorithmRandom, AFailingGeneratorGivesNoBytes) {
    CDHAlgorithm dh;
    unsigned char abyOut[16];
    {
        TamberTest::CFailingRandomSource failing;
        EXPECT_EQ(dh.GenerateRandomBytes(abyOut, 16), -1);
    }
    EXPECT_EQ(dh.GenerateRandomBytes(abyOut, 16), 16);
}

TEST_F(DHAlgorithm, ShareKeyIsTheDigestsHeadAndFailureKeepsTheOldKey) {
    KeyTexts stKey;
    ASSERT_TRUE(MakeKey(Dh(), stKey));
    unsigned char abyDigest[kShareKeyDigestLength], abyShareKey[kShareKeyLength];
    std::memset(abyDigest, 0xAA, sizeof(abyDigest));
    std::memset(abyShareKey, 0xAA, sizeof(abyShareKey));
    // An empty peer key gives no secret, and both outputs must then keep their pattern. A caller
    // can therefore go on using the previous key after a failed exchange.
    EXPECT_FALSE(DeriveShareKey(Dh(), "", abyDigest, abyShareKey));
    EXPECT_TRUE(std::all_of(abyDigest, abyDigest + sizeof(abyDigest), [](unsigned char c) { return c == 0xAA; }));
    EXPECT_TRUE(std::all_of(abyShareKey, abyShareKey + sizeof(abyShareKey), [](unsigned char c) { return c == 0xAA; }));

    ASSERT_TRUE(DeriveShareKey(Dh(), stKey.strPublic, abyDigest, abyShareKey));
    // The share key is the first kShareKeyLength bytes of the digest.
    EXPECT_EQ(std::memcmp(abyDigest, abyShareKey, kShareKeyLength), 0);
    unsigned char abyOtherDigest[kShareKeyDigestLength], abyOtherKey[kShareKeyLength];
    ASSERT_TRUE(DeriveShareKey(Dh(), "02", abyOtherDigest, abyOtherKey));
    EXPECT_NE(std::memcmp(abyOtherKey, abyShareKey, kShareKeyLength), 0);
}

// The work thread makes the group and the key pair while the notification loop computes
// secrets: a computation sees a whole group and key, or none.
TEST(DHAlgorithmThreads, SecretsWhileTheGroupIsReplaced) {
    CDHAlgorithm dh;
    ASSERT_TRUE(dh.GenerateParameters(512));
    KeyTexts stKey;
    ASSERT_TRUE(MakeKey(dh, stKey));
    std::atomic<bool> bStop(false);
    std::atomic<int> iBadResults(0);
    std::thread reader([&] {
        unsigned char abySecret[256];
        while (!bStop.load()) {
            const int32_t iLength = dh.GenerateShareKey(stKey.strPublic, abySecret, sizeof(abySecret));
            // Allowed results are -1 and 1 to 64, the byte size of a 512-bit group. -1 is normal
            // here: a new group has no key pair until MakeKey runs, and the public key from the
            // first group may be out of range for a later prime.
            if (iLength == 0 || iLength > 64 || iLength < -1) {
                ++iBadResults;
            }
        }
    });
    // The loop uses EXPECT and not ASSERT, because an early return would destroy a thread that is
    // still joinable, which ends the process.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(dh.GenerateParameters(512));
        KeyTexts stNew;
        EXPECT_TRUE(MakeKey(dh, stNew));
        EXPECT_EQ(stNew.strP.size(), 128u);
    }
    // Must come before join, since the reader loops until it sees this flag.
    bStop = true;
    reader.join();
    EXPECT_EQ(iBadResults.load(), 0);
}

}  // namespace
