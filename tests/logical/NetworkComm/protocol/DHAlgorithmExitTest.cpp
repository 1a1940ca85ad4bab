#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

// libcrypto frees its own state at exit; the process's Diffie-Hellman object frees its key
// with libcrypto's functions, so it has to go first, whichever of the two was made first.
TEST(DHAlgorithmAtExit, TheObjectIsFreedBeforeLibcryptoCleansUp) {
    FILE* pChild = ::popen("'" TAMBER_DH_EXIT_CHILD "'", "r");
    ASSERT_NE(pChild, nullptr);
    std::string strOutput;
    char szBuffer[256];
    while (std::fgets(szBuffer, sizeof(szBuffer), pChild) != nullptr) {
        strOutput += szBuffer;
    }
    const int iStatus = ::pclose(pChild);
    ASSERT_TRUE(WIFEXITED(iStatus)) << iStatus;
    EXPECT_EQ(WEXITSTATUS(iStatus), 0);
    EXPECT_EQ(strOutput, "freed before the clean-up\n");
}

}  // namespace
