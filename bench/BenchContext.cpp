#include "BenchContext.h"

#include <cstdlib>

#include "BenchData.h"
#include "logical/NetworkComm/protocol/DHAlgorithm.h"

namespace TamberBench {

namespace {

std::unique_ptr<CBenchContext> s_pContext;

// The shared group, made once as the plug-in's start makes it, before the first key request
// needs it. TAMBER_BENCH_DH_BITS asks for a smaller prime, for runs under a profiler where
// finding a 1024-bit one takes minutes; the key exchange is not measured.
bool MakeGroup() {
    const char* pszBits = std::getenv("TAMBER_BENCH_DH_BITS");
    if (pszBits != nullptr && g_pDHAlgorithm) {
        return g_pDHAlgorithm->GenerateParameters(std::atoi(pszBits));
    }
    Tamber::InitDHHelper();
    return true;
}

}  // namespace

CBenchContext& CBenchContext::Instance() {
    if (!s_pContext) {
        s_pContext.reset(new CBenchContext);
    }
    return *s_pContext;
}

void CBenchContext::Release() { s_pContext.reset(); }

CBenchContext::CBenchContext() : m_vecDevices(MakeDevices(kDevices)) {}

CConnectedServer* CBenchContext::Connected(const std::string& strGUID) {
    std::unique_ptr<CConnectedServer>& pConnected = m_mapConnected[strGUID];
    if (!pConnected) {
        static const bool s_bGroup = MakeGroup();
        (void)s_bGroup;
        pConnected.reset(new CConnectedServer(strGUID, m_server.Port()));
    }
    return pConnected->IsAgreed() ? pConnected.get() : nullptr;
}

}  // namespace TamberBench
