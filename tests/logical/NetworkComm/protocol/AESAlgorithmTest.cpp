#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <openssl/evp.h>
#include <string>
#include <vector>

#include "logical/NetworkComm/protocol/AESAlgorithm.h"

namespace {

const unsigned char kKey[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                                0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f};
const unsigned char kIV[16] = {0};

struct EncryptCase {
    const char* pszName;
    int32_t iKeyBits;
    // The rows use 1 for ECB and 0 for CBC; 2 selects no cipher and gives -9 once the size check
    // has passed.
    int32_t iMode;
    int32_t iInLength;
    int32_t iOutSize;
    bool bNullIn;
    bool bNullOut;
    int32_t iResult;
    int32_t iOutLength;  // when iResult is 0
};

class AesEncrypt : public ::testing::TestWithParam<EncryptCase> {};

TEST_P(AesEncrypt, SizesAndErrors) {
    const EncryptCase& c = GetParam();
    CAESAlgorithm aes(c.iKeyBits, c.iMode);
    EXPECT_EQ(aes.SetKeyAndIV(kIV, 16, kKey, 16), 0);
    std::vector<unsigned char> vecIn(static_cast<size_t>(std::max(c.iInLength, 0)) + 1, 'x');
    std::vector<unsigned char> vecOut(static_cast<size_t>(c.iOutSize) + 1, 0);
    int32_t iOutLength = -1;
    const int32_t iResult = aes.Encrypt(c.bNullIn ? nullptr : vecIn.data(), c.iInLength,
                                        c.bNullOut ? nullptr : vecOut.data(), c.iOutSize, &iOutLength);
    EXPECT_EQ(iResult, c.iResult);
    if (c.iResult == 0) {
        EXPECT_EQ(iOutLength, c.iOutLength);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AesEncrypt,
    ::testing::Values(EncryptCase{"FifteenBytesFitOneBlock", 128, 1, 15, 16, false, false, 0, 16},
                      EncryptCase{"SixteenBytesNeedTwoBlocks", 128, 1, 16, 32, false, false, 0, 32},
                      EncryptCase{"SixteenBytesIntoThirtyOne", 128, 1, 16, 31, false, false, -8, 0},
                      EncryptCase{"NoBytesGiveOneBlock", 128, 1, 0, 16, false, false, 0, 16},
                      EncryptCase{"NoBytesIntoFifteen", 128, 1, 0, 15, false, false, -8, 0},
                      EncryptCase{"LargeOutputIsFine", 128, 1, 17, 1024, false, false, 0, 32},
                      EncryptCase{"NullInputBeforeSize", 128, 1, 16, 0, true, false, -15, 0},
                      EncryptCase{"NullOutputBeforeSize", 128, 1, 16, 0, false, true, -15, 0},
                      EncryptCase{"Aes192Ecb", 192, 1, 5, 16, false, false, 0, 16},
                      EncryptCase{"Aes256Ecb", 256, 1, 5, 16, false, false, 0, 16},
                      EncryptCase{"Aes128Cbc", 128, 0, 20, 32, false, false, 0, 32},
                      EncryptCase{"Aes256Cbc", 256, 0, 20, 32, false, false, 0, 32},
                      EncryptCase{"ModeTwoHasNoCipher", 128, 2, 16, 32, false, false, -9, 0},
                      EncryptCase{"OtherKeyLengthHasNoCipher", 100, 1, 16, 32, false, false, -9, 0},
                      EncryptCase{"NoCipherStillChecksSizeFirst", 128, 2, 16, 31, false, false, -8, 0},
                      // A negative length asks for at most one block of output; none is encrypted.
                      EncryptCase{"NegativeLengthIsNotEncrypted", 128, 1, -1, 16, false, false, -11, 0},
                      EncryptCase{"NegativeLengthBeyondABlockIsNotEncrypted", 128, 1, -17, 0, false, false, -11, 0},
                      EncryptCase{"NegativeLengthWithCbcIsNotEncrypted", 128, 0, -100, 0, false, false, -11, 0}),
    [](const ::testing::TestParamInfo<EncryptCase>& info) { return info.param.pszName; });

TEST(AesEncrypt, EcbMatchesTheStandardVectorAndPadsAFullBlock) {
    const unsigned char abyPlain[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                        0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
    const unsigned char abyCipher[16] = {0x69, 0xc4, 0xe0, 0xd8, 0x6a, 0x7b, 0x04, 0x30,
                                         0xd8, 0xcd, 0xb7, 0x80, 0x70, 0xb4, 0xc5, 0x5a};
    CAESAlgorithm aes(128, CAESAlgorithm::kModeECB);
    aes.SetKeyAndIV(kIV, 16, kKey, 16);
    unsigned char abyOut[32] = {0};
    int32_t iOutLength = 0;
    ASSERT_EQ(aes.Encrypt(abyPlain, 16, abyOut, sizeof(abyOut), &iOutLength), 0);
    ASSERT_EQ(iOutLength, 32);
    // Only the first block is compared, since the second holds nothing but padding. ECB encrypts
    // each block by itself, so the IV has no part in these 16 bytes.
    EXPECT_EQ(std::memcmp(abyOut, abyCipher, 16), 0);

    // A new key replaces the old one.
    unsigned char abyOtherKey[16];
    std::memset(abyOtherKey, 0x5a, sizeof(abyOtherKey));
    aes.SetKeyAndIV(kIV, 16, abyOtherKey, 16);
    unsigned char abyOther[32] = {0};
    ASSERT_EQ(aes.Encrypt(abyPlain, 16, abyOther, sizeof(abyOther), &iOutLength), 0);
    // Had the second SetKeyAndIV been ignored, the same plaintext would give the same first block
    // again.
    EXPECT_NE(std::memcmp(abyOther, abyCipher, 16), 0);
}

// libcrypto's one-shot encryption in a context of its own, PKCS#7 padding on.
std::vector<unsigned char> Expected(const EVP_CIPHER* pCipher, const unsigned char* pbyKey, const unsigned char* pbyIV,
                                    const std::string& strPlain) {
    std::vector<unsigned char> vecOut(strPlain.size() + 16);
    int iUpdate = 0;
    int iFinal = 0;
    EVP_CIPHER_CTX* pCtx = EVP_CIPHER_CTX_new();
    const bool bOk = pCtx != nullptr && EVP_EncryptInit_ex(pCtx, pCipher, nullptr, pbyKey, pbyIV) == 1 &&
                     EVP_EncryptUpdate(pCtx, vecOut.data(), &iUpdate,
                                       reinterpret_cast<const unsigned char*>(strPlain.data()),
                                       static_cast<int>(strPlain.size())) == 1 &&
                     EVP_EncryptFinal_ex(pCtx, vecOut.data() + iUpdate, &iFinal) == 1;
    EVP_CIPHER_CTX_free(pCtx);
    vecOut.resize(bOk ? static_cast<size_t>(iUpdate + iFinal) : 0);
    return vecOut;
}

// One object encrypts text after text, as a server does a device list: every text comes out
// as a context of its own would make it under the key and IV set last, whatever came before
// (another key, another IV, a failed call).
TEST(AesEncrypt, EachTextUsesTheKeyAndIVSetLast) {
    unsigned char abyKeyA[16], abyKeyB[16], abyIVA[16], abyIVB[16];
    std::memset(abyKeyA, 0x11, 16);
    std::memset(abyKeyB, 0x22, 16);
    std::memset(abyIVA, 0x33, 16);
    std::memset(abyIVB, 0x44, 16);
    struct Step {
        const unsigned char* pbyKey;
        const unsigned char* pbyIV;
        std::string strPlain;
    };
    const std::vector<Step> vecSteps = {
        {abyKeyA, abyIVA, "admin"},         {abyKeyA, abyIVA, "password123"},  {abyKeyB, abyIVA, std::string(16, 'p')},
        {abyKeyA, abyIVB, ""},              {abyKeyB, abyIVB, std::string(33, 'q')}, {abyKeyA, abyIVA, "admin"},
    };
    struct Mode {
        int32_t iMode;
        const EVP_CIPHER* pCipher;
    };
    for (const Mode& mode : {Mode{CAESAlgorithm::kModeECB, EVP_aes_128_ecb()}, Mode{CAESAlgorithm::kModeCBC, EVP_aes_128_cbc()}}) {
        SCOPED_TRACE(mode.iMode);
        CAESAlgorithm aes(128, mode.iMode);
        for (size_t i = 0; i < vecSteps.size(); ++i) {
            SCOPED_TRACE(i);
            const Step& step = vecSteps[i];
            aes.SetKeyAndIV(step.pbyIV, 16, step.pbyKey, 16);
            std::vector<unsigned char> vecOut(64, 0);
            int32_t iOutLength = 0;
            ASSERT_EQ(aes.Encrypt(reinterpret_cast<const unsigned char*>(step.strPlain.data()),
                                  static_cast<int32_t>(step.strPlain.size()), vecOut.data(), 64, &iOutLength),
                      0);
            vecOut.resize(static_cast<size_t>(iOutLength));
            EXPECT_EQ(vecOut, Expected(mode.pCipher, step.pbyKey, mode.iMode == CAESAlgorithm::kModeCBC ? step.pbyIV : nullptr,
                                       step.strPlain));
            // A refused call between two texts changes nothing for the next.
            EXPECT_EQ(aes.Encrypt(reinterpret_cast<const unsigned char*>("x"), 1, vecOut.data(), 15, &iOutLength), -8);
        }
    }
}

}  // namespace
