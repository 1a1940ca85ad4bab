#include "logical/NetworkComm/protocol/DHGroupSearch.h"

#include <algorithm>
#include <openssl/core_names.h>
#include <openssl/params.h>
#include <sched.h>
#include <system_error>
#include <thread>
#include <vector>

namespace Tamber {
namespace details {

namespace {

// More searches than this bring little: the first of 8 already ends in about an eighth of the
// time, and the process's other threads need cores too.
const unsigned kMaxSearches = 8;

// What the progress callback of one search reaches through the context's application data.
struct SearchState {
    const std::atomic<bool>* pbFound;
    bool bCancelled;
};

}  // namespace

unsigned CDHGroupSearch::DefaultSearches() {
    unsigned uCores = 0;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        uCores = static_cast<unsigned>(CPU_COUNT(&set));
    }
    if (uCores == 0) {
        uCores = std::thread::hardware_concurrency();
    }
    return std::min(std::max(uCores, 1u), kMaxSearches);
}

CDHGroupSearch::Result CDHGroupSearch::Run(int32_t iPrimeBits, unsigned uSearches) {
    CDHGroupSearch search(iPrimeBits);
    std::vector<std::thread> vecThreads;
    const unsigned uWanted = std::max(uSearches, 1u);
    vecThreads.reserve(uWanted - 1);
    for (unsigned i = 1; i < uWanted; ++i) {
        try {
            vecThreads.emplace_back([&search] { search.Search(); });
        } catch (const std::system_error&) {
            break;  // no more threads to be had: search with those there are
        }
    }
    search.Search();
    for (std::thread& thread : vecThreads) {
        thread.join();
    }
    Result stResult;
    stResult.uSearches = static_cast<unsigned>(vecThreads.size()) + 1;
    std::lock_guard<std::mutex> lock(search.m_mutex);
    stResult.pGroup = std::move(search.m_pGroup);
    stResult.uCancelled = search.m_uCancelled;
    return stResult;
}

CDHGroupSearch::CDHGroupSearch(int32_t iPrimeBits) : m_iPrimeBits(iPrimeBits) {}

void CDHGroupSearch::Search() {
    OpenSslPtr<EVP_PKEY_CTX> pCtx(EVP_PKEY_CTX_new_from_name(nullptr, "DH", nullptr));
    if (!pCtx || EVP_PKEY_paramgen_init(pCtx.get()) != 1) {
        return;
    }
    char szType[] = "generator";
    unsigned int uiBits = static_cast<unsigned int>(m_iPrimeBits);
    int iGenerator = 2;
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_FFC_TYPE, szType, 0),
        OSSL_PARAM_construct_uint(OSSL_PKEY_PARAM_FFC_PBITS, &uiBits),
        OSSL_PARAM_construct_int(OSSL_PKEY_PARAM_DH_GENERATOR, &iGenerator),
        OSSL_PARAM_construct_end(),
    };
    if (EVP_PKEY_CTX_set_params(pCtx.get(), params) != 1) {
        return;
    }
    SearchState stState{&m_bFound, false};
    EVP_PKEY_CTX_set_app_data(pCtx.get(), &stState);
    EVP_PKEY_CTX_set_cb(pCtx.get(), &CDHGroupSearch::OnProgress);
    EVP_PKEY* pRaw = nullptr;
    const bool bMade = EVP_PKEY_paramgen(pCtx.get(), &pRaw) == 1;
    OpenSslPtr<EVP_PKEY> pGroup(pRaw);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (bMade && pGroup && !m_pGroup) {
        m_pGroup = std::move(pGroup);
        m_bFound.store(true, std::memory_order_relaxed);
    } else if (stState.bCancelled) {
        ++m_uCancelled;
    }
}

int CDHGroupSearch::OnProgress(EVP_PKEY_CTX* pCtx) {
    SearchState* pState = static_cast<SearchState*>(EVP_PKEY_CTX_get_app_data(pCtx));
    if (pState == nullptr || !pState->pbFound->load(std::memory_order_relaxed)) {
        return 1;
    }
    pState->bCancelled = true;
    return 0;
}

}  // namespace details
}  // namespace Tamber
