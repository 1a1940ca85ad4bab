#include "logical/NetworkComm/WebSocket/TextReceipt.h"

#include "skeinway/NetWebSocketClient.h"

namespace Tamber {
namespace details {

CTextReceipt::CTextReceipt(int32_t iHandle, uint32_t uConnectionId)
    : m_iHandle(iHandle), m_uConnectionId(uConnectionId) {}

// The transport ignores it for a handle or connection that is gone by now.
CTextReceipt::~CTextReceipt() { NET_WEBSOCKETCLIENT_AckText(m_iHandle, m_uConnectionId); }

}  // namespace details
}  // namespace Tamber
