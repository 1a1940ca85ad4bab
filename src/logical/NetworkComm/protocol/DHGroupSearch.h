#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "logical/NetworkComm/protocol/OpenSslPtr.h"

namespace Tamber {
namespace details {

// Finds a Diffie-Hellman group (a safe prime and generator 2) with libcrypto's own parameter
// generation, run by several threads at once. A safe-prime search is a run of independent
// tries, so the first of N searches ends about N times sooner than one alone. The first group
// found is taken, libcrypto's generation callback cancels the other searches, and every
// thread is joined before Run returns.
class CDHGroupSearch {
public:
    struct Result {
        OpenSslPtr<EVP_PKEY> pGroup;  // null when no search found one
        unsigned uSearches = 0;       // searches run, the calling thread's included
        unsigned uCancelled = 0;      // searches stopped because another had found a group
    };

    // One search per core this process may run on, at most 8.
    static unsigned DefaultSearches();

    // uSearches searches (at least one) for a group with a prime of iPrimeBits bits: one on
    // the calling thread, the others on threads of their own. Fewer run when no more threads
    // can be started.
    static Result Run(int32_t iPrimeBits, unsigned uSearches);

private:
    explicit CDHGroupSearch(int32_t iPrimeBits);
    CDHGroupSearch(const CDHGroupSearch&) = delete;
    CDHGroupSearch& operator=(const CDHGroupSearch&) = delete;

    // One search; its group is kept when it is the first.
    void Search();
    // libcrypto's progress callback: 0 stops the search once a group has been found.
    static int OnProgress(EVP_PKEY_CTX* pCtx);

    const int32_t m_iPrimeBits;
    std::atomic<bool> m_bFound{false};
    std::mutex m_mutex;
    OpenSslPtr<EVP_PKEY> m_pGroup;  // guarded by m_mutex
    unsigned m_uCancelled = 0;      // guarded by m_mutex
};

}  // namespace details
}  // namespace Tamber
