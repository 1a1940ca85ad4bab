#pragma once

#include <stdint.h>

#include "skeinway/SkeinwayExport.h"

#ifdef __cplusplus
extern "C" {
#endif

// Error codes of the transport library. NET_UTILS_GetLastError gives the one that the calling
// thread's last failed call set; successful calls leave it as it was. The same codes tell in
// NET_WEBSOCKETCLIENT_MSG::iErrorCode why a NO_TYPE event came.
enum NET_ERROR_CODE {
    NET_ERR_NONE = 0,
    NET_ERR_INVALID_PARAM = 1,       // null block or buffer, bad URL, unsupported send mode
    NET_ERR_INVALID_HANDLE = 2,      // unknown or destroyed handle
    NET_ERR_NOT_CONNECTED = 3,       // the handle has no established connection
    NET_ERR_CLOSED = 4,              // the peer closed the connection with a close frame
    NET_ERR_NO_RESOURCE = 5,         // out of memory, or of handle or connection numbers
    NET_ERR_RESOLVE_FAILED = 6,      // the host name could not be resolved
    NET_ERR_CONNECT_FAILED = 7,      // TCP connection refused or unreachable
    NET_ERR_HANDSHAKE_FAILED = 8,    // the peer did not accept the WebSocket handshake
    NET_ERR_TIMEOUT = 9,             // a time limit of the parameter block ran out
    NET_ERR_CONNECTION_LOST = 10,    // end of stream or reset without a close frame
};

SKEINWAY_API int32_t NET_UTILS_GetLastError(void);

#ifdef __cplusplus
}
#endif
