#include <gtest/gtest.h>

#include <dirent.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>

#include "logical/NetworkComm/protocol/DHAlgorithm.h"
#include "logical/NetworkComm/protocol/DHGroupSearch.h"

namespace {

using Tamber::details::CDHGroupSearch;
using Tamber::details::OpenSslPtr;

// The threads of this process now.
size_t ThreadCount() {
    DIR* pDir = opendir("/proc/self/task");
    if (pDir == nullptr) {
        return 0;
    }
    size_t nThreads = 0;
    while (const dirent* pEntry = readdir(pDir)) {
        nThreads += pEntry->d_name[0] != '.' ? 1 : 0;
    }
    closedir(pDir);
    return nThreads;
}

OpenSslPtr<BIGNUM> Number(const EVP_PKEY* pGroup, const char* pszName) {
    BIGNUM* pNumber = nullptr;
    EVP_PKEY_get_bn_param(pGroup, pszName, &pNumber);
    return OpenSslPtr<BIGNUM>(pNumber);
}

// p has iBits bits, and p and (p - 1) / 2 are both prime.
void ExpectSafePrime(const BIGNUM* pP, int iBits) {
    ASSERT_NE(pP, nullptr);
    EXPECT_EQ(BN_num_bits(pP), iBits);
    OpenSslPtr<BIGNUM> pQ(BN_dup(pP));
    ASSERT_TRUE(pQ && BN_rshift1(pQ.get(), pQ.get()) == 1);
    EXPECT_EQ(BN_check_prime(pP, nullptr, nullptr), 1);
    EXPECT_EQ(BN_check_prime(pQ.get(), nullptr, nullptr), 1);
}

void ExpectSafePrimeGroup(const EVP_PKEY* pGroup, int iBits) {
    ASSERT_NE(pGroup, nullptr);
    const OpenSslPtr<BIGNUM> pG = Number(pGroup, OSSL_PKEY_PARAM_FFC_G);
    ASSERT_TRUE(pG);
    EXPECT_TRUE(BN_is_word(pG.get(), 2));
    ExpectSafePrime(Number(pGroup, OSSL_PKEY_PARAM_FFC_P).get(), iBits);
}

TEST(DHGroupSearch, OneCorePerSearchAtMostEight) {
    const unsigned uSearches = CDHGroupSearch::DefaultSearches();
    EXPECT_GE(uSearches, 1u);
    EXPECT_LE(uSearches, 8u);
}

// Every search count gives one safe-prime group; when several search, the first group found
// stops the others, and no thread is left once the call has returned. Under AddressSanitizer
// a group or context of a cancelled search that were not freed show up as leaks.
TEST(DHGroupSearch, FirstGroupIsTakenAndTheOtherSearchesEnd) {
    struct Case {
        unsigned uAsked;
        unsigned uSearches;
    };
    for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{2, 2}, Case{8, 8}}) {
        SCOPED_TRACE(c.uAsked);
        const size_t nThreadsBefore = ThreadCount();
        const CDHGroupSearch::Result stResult = CDHGroupSearch::Run(512, c.uAsked);
        EXPECT_EQ(ThreadCount(), nThreadsBefore);
        EXPECT_EQ(stResult.uSearches, c.uSearches);
        ExpectSafePrimeGroup(stResult.pGroup.get(), 512);
        EXPECT_LT(stResult.uCancelled, stResult.uSearches);
        if (c.uSearches == 8) {
            // Seven searches all finishing within the last test of the winner's does not happen.
            EXPECT_GE(stResult.uCancelled, 1u);
        }
    }
}

// libcrypto makes no group below 512 bits: every search fails, none counts as cancelled.
TEST(DHGroupSearch, NoSearchFindsAGroupOfATooSmallSize) {
    const CDHGroupSearch::Result stResult = CDHGroupSearch::Run(256, 4);
    EXPECT_FALSE(stResult.pGroup);
    EXPECT_EQ(stResult.uCancelled, 0u);
}

// The group the work thread makes, through every core.
TEST(DHGroupSearch, TheSharedGroupIsAThousandAndTwentyFourBitSafePrime) {
    CDHAlgorithm dh;
    ASSERT_TRUE(dh.GenerateParameters(1024));
    std::string strP, strG, strPublic, strPrivate;
    ASSERT_TRUE(dh.GenerateLocalKeyC(strP, strG, strPublic, strPrivate));
    BIGNUM* pRaw = nullptr;
    ASSERT_GT(BN_hex2bn(&pRaw, strP.c_str()), 0);
    ExpectSafePrime(OpenSslPtr<BIGNUM>(pRaw).get(), 1024);
    EXPECT_EQ(strG, "02");
}

}  // namespace
