#include "skeinway/NetWebSocketClient.h"

#include <new>
#include <string_view>

#include "ClientRegistry.h"
#include "LastError.h"
#include "WebSocketUrl.h"

using skeinway::detail::CClientRegistry;
using skeinway::detail::SetLastError;

namespace {

int32_t Failed(int32_t iError, int32_t iResult) {
    SetLastError(iError);
    return iResult;
}

}  // namespace

extern "C" int32_t NET_WEBSOCKETCLIENT_Create(const NET_WEBSOCKETCLIENT_PARAM* pParam) {
    if (pParam == nullptr || pParam->pszUrl == nullptr || pParam->pfnCallback == nullptr) {
        return Failed(NET_ERR_INVALID_PARAM, -1);
    }
    skeinway::detail::WebSocketUrl stUrl;
    // The length bounds the URL, so it needs no terminating zero.
    if (!skeinway::detail::ParseWebSocketUrl(std::string_view(pParam->pszUrl, pParam->uiUrlLen), stUrl)) {
        return Failed(NET_ERR_INVALID_PARAM, -1);
    }
    int32_t iError = NET_ERR_NONE;
    const int32_t iHandle = CClientRegistry::Instance().Create(
        std::move(stUrl), skeinway::detail::ConnectionSettings::FromParam(*pParam), pParam->pfnCallback,
        pParam->pUser, iError);
    return iHandle == -1 ? Failed(iError, -1) : iHandle;
}

extern "C" int32_t NET_WEBSOCKETCLIENT_Start(int32_t iHandle) {
    auto pConnection = CClientRegistry::Instance().Find(iHandle);
    if (!pConnection) return Failed(NET_ERR_INVALID_HANDLE, 0);
    return pConnection->Start() ? 1 : Failed(NET_ERR_CLOSED, 0);
}

namespace {

// Send and SendOnConnection: the checks they share, then pfnSend on the handle's connection.
template <class SendFn>
int32_t SendFrame(int32_t iHandle, int32_t iMsgType, int32_t iFinal, const char* pData, uint32_t uiLen,
                  SendFn pfnSend) {
    if (iMsgType != 1 || iFinal != 1 || (pData == nullptr && uiLen != 0)) {
        return Failed(NET_ERR_INVALID_PARAM, 0);
    }
    auto pConnection = CClientRegistry::Instance().Find(iHandle);
    if (!pConnection) return Failed(NET_ERR_INVALID_HANDLE, 0);
    try {
        const int32_t iError = pfnSend(*pConnection);
        return iError == NET_ERR_NONE ? 1 : Failed(iError, 0);
    } catch (const std::bad_alloc&) {
        return Failed(NET_ERR_NO_RESOURCE, 0);
    }
}

}  // namespace

extern "C" int32_t NET_WEBSOCKETCLIENT_Send(int32_t iHandle, int32_t iMsgType, int32_t iFinal,
                                            const char* pData, uint32_t uiLen) {
    return SendFrame(iHandle, iMsgType, iFinal, pData, uiLen, [&](skeinway::detail::CClientConnection& connection) {
        return connection.Send(pData, uiLen);
    });
}

extern "C" int32_t NET_WEBSOCKETCLIENT_SendOnConnection(int32_t iHandle, uint32_t uiConnectionId, int32_t iMsgType,
                                                        int32_t iFinal, const char* pData, uint32_t uiLen) {
    return SendFrame(iHandle, iMsgType, iFinal, pData, uiLen, [&](skeinway::detail::CClientConnection& connection) {
        return connection.SendOnConnection(uiConnectionId, pData, uiLen);
    });
}

extern "C" int32_t NET_WEBSOCKETCLIENT_AckText(int32_t iHandle, uint32_t uiConnectionId) {
    auto pConnection = CClientRegistry::Instance().Find(iHandle);
    if (!pConnection) return Failed(NET_ERR_INVALID_HANDLE, 0);
    try {
        pConnection->AckText(uiConnectionId);
        return 1;
    } catch (const std::bad_alloc&) {
        return Failed(NET_ERR_NO_RESOURCE, 0);
    }
}

extern "C" int32_t NET_WEBSOCKETCLIENT_Destroy(int32_t iHandle) {
    // Removal comes first, so of two calls for one handle only one gets the connection; the other
    // fails with NET_ERR_INVALID_HANDLE.
    auto pConnection = CClientRegistry::Instance().Remove(iHandle);
    if (!pConnection) return Failed(NET_ERR_INVALID_HANDLE, 0);
    pConnection->Destroy();
    return 1;
}
