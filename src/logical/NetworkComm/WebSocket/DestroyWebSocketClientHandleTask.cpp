/*
 * Destroys the handle at most once: Run sets it to -1 afterwards, so the destructor's own call to
 * Run does nothing after a normal run.
 */
#include "logical/NetworkComm/WebSocket/DestroyWebSocketClientHandleTask.h"

#include "skeinway/NetWebSocketClient.h"

namespace Tamber {
namespace details {

CDestroyWebSocketClientHandleTask::CDestroyWebSocketClientHandleTask(int32_t iClientHandle)
    : m_iClientHandle(iClientHandle) {}

CDestroyWebSocketClientHandleTask::~CDestroyWebSocketClientHandleTask() { Run(); }

void CDestroyWebSocketClientHandleTask::Run() {
    if (m_iClientHandle != -1) {
        NET_WEBSOCKETCLIENT_Destroy(m_iClientHandle);
        m_iClientHandle = -1;
    }
}

}  // namespace details
}  // namespace Tamber
