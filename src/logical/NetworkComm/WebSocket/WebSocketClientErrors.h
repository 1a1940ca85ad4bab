#pragma once

#include <cstdint>

#include "corvel/Error.h"

namespace Tamber {

// The last errors of the WebSocket client: the transport's own codes, passed on in the
// transport's module, and the client's own "not connected" in the same module. The host turns
// each into its text; the values are the host's and must stay as they are.
inline constexpr int32_t kTransportErrorModule = 17;

// The transport's error iCode (NET_ERROR_CODE) as a last error.
constexpr Corvel::Error::ErrorCode TransportError(int32_t iCode) { return {kTransportErrorModule, iCode}; }

// No established connection: a send found none, a connection failed or was lost.
inline constexpr Corvel::Error::ErrorCode kErrorNotConnected = TransportError(7);

}  // namespace Tamber
