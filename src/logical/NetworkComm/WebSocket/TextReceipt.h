#pragma once

#include <cstdint>

namespace Tamber {
namespace details {

// Tells the transport, when it goes, that one received text has been dealt with, so that the
// transport reads on from that connection. The queued event carrying the text holds it until
// the event has run on the notification loop or has been dropped unrun.
class CTextReceipt {
public:
    CTextReceipt(int32_t iHandle, uint32_t uConnectionId);
    ~CTextReceipt();
    CTextReceipt(const CTextReceipt&) = delete;
    CTextReceipt& operator=(const CTextReceipt&) = delete;

private:
    const int32_t m_iHandle;
    const uint32_t m_uConnectionId;
};

}  // namespace details
}  // namespace Tamber
