#include "TransportTap.h"

#include <dlfcn.h>
#include <mutex>

namespace TamberBench {

namespace {

std::mutex s_mutex;
CTransportTap::Client s_stLast;

using CreateFn = int32_t (*)(const NET_WEBSOCKETCLIENT_PARAM*);

// The library's own function, found past this program's definition below.
CreateFn LibraryCreate() {
    static const CreateFn s_pfnCreate = reinterpret_cast<CreateFn>(dlsym(RTLD_NEXT, "NET_WEBSOCKETCLIENT_Create"));
    return s_pfnCreate;
}

}  // namespace

CTransportTap::Client CTransportTap::Last() {
    std::lock_guard<std::mutex> lock(s_mutex);
    return s_stLast;
}

void CTransportTap::Record(const Client& stClient) {
    std::lock_guard<std::mutex> lock(s_mutex);
    s_stLast = stClient;
}

}  // namespace TamberBench

// The plug-in's calls of this function resolve to this definition in the program.
extern "C" int32_t NET_WEBSOCKETCLIENT_Create(const NET_WEBSOCKETCLIENT_PARAM* pParam) {
    const TamberBench::CreateFn pfnCreate = TamberBench::LibraryCreate();
    if (pfnCreate == nullptr || pParam == nullptr) {
        return -1;
    }
    const int32_t iHandle = pfnCreate(pParam);
    if (iHandle != -1) {
        TamberBench::CTransportTap::Record({iHandle, pParam->pfnCallback, pParam->pUser});
    }
    return iHandle;
}
