#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "EventRecorder.h"
#include "skeinway/NetWebSocketClient.h"

// What the transport tests set in a parameter block; zeros stand for the library's defaults.
struct ClientOptions {
    uint8_t byAutoReconnect = 1;
    uint32_t uiKeepAliveMs = 0;
    uint32_t uiHandshakeTimeoutMs = 0;
    uint32_t uiReconnectIntervalMs = 100;
    uint32_t uiConnectTimeoutMs = 0;
    uint8_t byAckTexts = 0;
};

std::string Url(const std::string& strHost, uint16_t usPort, const std::string& strPath = "/");

int32_t CreateClient(const std::string& strUrl, NET_WEBSOCKETCLIENT_CALLBACK pfnCallback, void* pUser,
                     const ClientOptions& stOptions = {});
int32_t CreateClient(const std::string& strUrl, CEventRecorder& recorder, const ClientOptions& stOptions = {});

// Sends the text with one zero byte after it, as the plug-in's messages are.
int32_t SendText(int32_t iHandle, const std::string& strText);

std::vector<std::string> TextsOf(const CEventRecorder::Events& events, int32_t iHandle);
// Waits until the handle has received a text equal to strText.
bool WaitForText(CEventRecorder& recorder, int32_t iHandle, const std::string& strText);
// Waits until pred holds, without a pause between its calls, for conditions that no event tells.
bool WaitUntilTrue(const std::function<bool()>& pred, std::chrono::milliseconds timeout = std::chrono::seconds(30));

// Destroys its handle when it goes, so that no callback outlives the recorder declared before it.
class CScopedHandle {
public:
    explicit CScopedHandle(int32_t iHandle) : m_iHandle(iHandle) {}
    CScopedHandle(const CScopedHandle&) = delete;
    CScopedHandle& operator=(const CScopedHandle&) = delete;
    ~CScopedHandle() { NET_WEBSOCKETCLIENT_Destroy(m_iHandle); }
    int32_t Get() const { return m_iHandle; }

private:
    const int32_t m_iHandle;
};
