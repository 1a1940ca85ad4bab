#pragma once

#include <cstdint>

#include "skeinway/NetWebSocketClient.h"

namespace TamberBench {

// Stands between the plug-in and the transport library's NET_WEBSOCKETCLIENT_Create: every
// client is created by the library as usual, and the tap keeps the callback and user pointer
// of the last one, so that a benchmark can deliver an event to that client exactly as the
// library's I/O thread does.
class CTransportTap {
public:
    struct Client {
        int32_t iHandle = -1;
        NET_WEBSOCKETCLIENT_CALLBACK pfnCallback = nullptr;
        void* pUser = nullptr;
    };

    static Client Last();
    static void Record(const Client& stClient);
};

}  // namespace TamberBench
