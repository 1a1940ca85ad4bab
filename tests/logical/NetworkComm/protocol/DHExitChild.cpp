// Uses the process's Diffie-Hellman object as the plug-in does (a group and a key pair), then
// ends. libcrypto's clean-up at exit says on standard output whether that object, and the key
// it holds, had been freed by then.
#include <cstdio>
#include <memory>
#include <openssl/crypto.h>
#include <string>

#include "logical/NetworkComm/protocol/DHAlgorithm.h"

namespace {

// Never freed: it has to outlive every exit handler.
std::weak_ptr<CDHAlgorithm>* g_pWatched = nullptr;

void OnCryptoCleanup() {
    std::fputs(g_pWatched->expired() ? "freed before the clean-up\n" : "alive at the clean-up\n", stdout);
    std::fflush(stdout);
}

}  // namespace

int main() {
    std::string strP, strG, strPublic, strPrivate;
    if (!g_pDHAlgorithm->GenerateParameters(512) ||
        !g_pDHAlgorithm->GenerateLocalKeyC(strP, strG, strPublic, strPrivate)) {
        return 2;
    }
    g_pWatched = new std::weak_ptr<CDHAlgorithm>(g_pDHAlgorithm);
    return OPENSSL_atexit(&OnCryptoCleanup) == 1 ? 0 : 3;
}
