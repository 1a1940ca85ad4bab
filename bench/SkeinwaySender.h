#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "skeinway/NetWebSocketClient.h"

namespace TamberBench {

// One client of the transport library on a loopback port, sending each text as one whole text
// frame from the calling thread, as the plug-in's WebSocket client does.
class CSkeinwaySender {
public:
    explicit CSkeinwaySender(uint16_t usPort);
    ~CSkeinwaySender();
    CSkeinwaySender(const CSkeinwaySender&) = delete;
    CSkeinwaySender& operator=(const CSkeinwaySender&) = delete;

    // Waits up to 10 s for the handshake.
    bool IsOpen();
    bool Send(const std::string& strText);

private:
    static void Callback(int32_t iHandle, const NET_WEBSOCKETCLIENT_MSG* pMsg, void* pUser);

    int32_t m_iHandle = -1;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_bEstablished = false;  // guarded by m_mutex
};

}  // namespace TamberBench
