#include "TestClient.h"

#include <algorithm>
#include <thread>

std::string Url(const std::string& strHost, uint16_t usPort, const std::string& strPath) {
    return "ws://" + strHost + ":" + std::to_string(usPort) + strPath;
}

int32_t CreateClient(const std::string& strUrl, NET_WEBSOCKETCLIENT_CALLBACK pfnCallback, void* pUser,
                     const ClientOptions& stOptions) {
    NET_WEBSOCKETCLIENT_PARAM stParam{};
    stParam.pszUrl = strUrl.c_str();
    stParam.uiUrlLen = static_cast<uint32_t>(strUrl.size());
    stParam.byAutoReconnect = stOptions.byAutoReconnect;
    stParam.uiKeepAliveMs = stOptions.uiKeepAliveMs;
    stParam.uiHandshakeTimeoutMs = stOptions.uiHandshakeTimeoutMs;
    stParam.uiReconnectIntervalMs = stOptions.uiReconnectIntervalMs;
    stParam.uiConnectTimeoutMs = stOptions.uiConnectTimeoutMs;
    stParam.pfnCallback = pfnCallback;
    stParam.pUser = pUser;
    stParam.byAckTexts = stOptions.byAckTexts;
    return NET_WEBSOCKETCLIENT_Create(&stParam);
}

int32_t CreateClient(const std::string& strUrl, CEventRecorder& recorder, const ClientOptions& stOptions) {
    return CreateClient(strUrl, &CEventRecorder::Callback, &recorder, stOptions);
}

int32_t SendText(int32_t iHandle, const std::string& strText) {
    return NET_WEBSOCKETCLIENT_Send(iHandle, 1, 1, strText.c_str(), static_cast<uint32_t>(strText.size() + 1));
}

std::vector<std::string> TextsOf(const CEventRecorder::Events& events, int32_t iHandle) {
    std::vector<std::string> vecTexts;
    for (const auto& e : events) {
        if (e.iType == TEXT_MSG && e.iHandle == iHandle) vecTexts.push_back(e.strPayload);
    }
    return vecTexts;
}

bool WaitForText(CEventRecorder& recorder, int32_t iHandle, const std::string& strText) {
    return recorder.WaitUntil([&](const CEventRecorder::Events& events) {
        const auto vecTexts = TextsOf(events, iHandle);
        return std::find(vecTexts.begin(), vecTexts.end(), strText) != vecTexts.end();
    });
}

bool WaitUntilTrue(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}
