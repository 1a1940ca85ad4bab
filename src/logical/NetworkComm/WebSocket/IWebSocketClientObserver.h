#pragma once

#include <cstdint>
#include <string>

#include "corvel/Error.h"
#include "orvanedesk/IBaseObserver.h"

namespace Tamber {

// The observer of one WebSocket client (its upgrade server); called on the notification loop.
class IWebSocketClientObserver : public orvanedesk::IBaseObserver {
public:
    enum ParamType {
        EstablishMsg = 0,  // the connection is established
        ErrorMsg = 1,      // creating the transport client failed, or the connection failed
        CloseMsg = 2,      // the connection is closed
        TextMsg = 3,       // a text arrived
    };

    // One event of a client.
    struct Param {
        explicit Param(int32_t iEventType) : iType(iEventType) {}
        // The text is copied up to its first zero byte.
        Param(int32_t iEventType, const char* pszText)
            : iType(iEventType), strText(pszText != nullptr ? pszText : "") {}

        int32_t iType;
        std::string strText;                // TextMsg only
        Corvel::Error::ErrorCode stError;   // ErrorMsg only; else kNoError
        // The transport's number of the connection the event belongs to (1, 2, ... per
        // handle); 0 for an event of no established connection.
        uint32_t uConnectionId = 0;
    };

    virtual void UpdateWebSocketClientState(const Param& stParam) = 0;
};

}  // namespace Tamber
