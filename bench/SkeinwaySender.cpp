#include "SkeinwaySender.h"

#include <chrono>

namespace TamberBench {

CSkeinwaySender::CSkeinwaySender(uint16_t usPort) {
    const std::string strUrl = "ws://127.0.0.1:" + std::to_string(usPort);
    NET_WEBSOCKETCLIENT_PARAM stParam{};
    stParam.pszUrl = strUrl.c_str();
    stParam.uiUrlLen = static_cast<uint32_t>(strUrl.size());
    stParam.pfnCallback = &CSkeinwaySender::Callback;
    stParam.pUser = this;
    m_iHandle = NET_WEBSOCKETCLIENT_Create(&stParam);
    if (m_iHandle != -1) {
        NET_WEBSOCKETCLIENT_Start(m_iHandle);
    }
}

CSkeinwaySender::~CSkeinwaySender() {
    if (m_iHandle != -1) {
        NET_WEBSOCKETCLIENT_Destroy(m_iHandle);
    }
}

bool CSkeinwaySender::IsOpen() {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The flag is tested before any waiting, so a handshake already finished returns true at once.
    // If Create gave -1, nothing sets the flag and the result is false after the full 10 s.
    return m_cv.wait_for(lock, std::chrono::seconds(10), [this] { return m_bEstablished; });
}

bool CSkeinwaySender::Send(const std::string& strText) {
    return NET_WEBSOCKETCLIENT_Send(m_iHandle, 1, 1, strText.data(), static_cast<uint32_t>(strText.size())) == 1;
}

void CSkeinwaySender::Callback(int32_t /*iHandle*/, const NET_WEBSOCKETCLIENT_MSG* pMsg, void* pUser) {
    if (pMsg == nullptr || pMsg->iMsgType != ESTABLISH_MSG) {
        return;
    }
    CSkeinwaySender* pSelf = static_cast<CSkeinwaySender*>(pUser);
    {
        std::lock_guard<std::mutex> lock(pSelf->m_mutex);
        pSelf->m_bEstablished = true;
    }
    pSelf->m_cv.notify_all();
}

}  // namespace TamberBench
