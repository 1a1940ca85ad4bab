#pragma once

#include <stdint.h>

#include "skeinway/NetUtils.h"
#include "skeinway/SkeinwayExport.h"

// WebSocket client handles (RFC 6455, plain "ws://" URLs) served by one I/O thread of the
// library. Text frames go out masked and whole; pings are answered; close frames complete the
// close handshake, after which the library shuts the socket at once rather than wait for the
// server to end the stream (a broken server would keep it open).
//
// Contract:
// - Events: NO_TYPE, TEXT_MSG, CLOSE_MSG, ESTABLISH_MSG, RECONN_START, RECONN_SUCC (values
//   below), handed to the block's callback on the library's I/O thread.
// - NET_WEBSOCKETCLIENT_Start begins a connection attempt; ESTABLISH_MSG reports the handshake
//   done. TEXT_MSG carries one received text message (pPayload, uiPayloadLen; the bytes are
//   valid during the callback only and have no terminating zero of their own).
// - A close by the peer through the close handshake (a close frame) gives CLOSE_MSG, and no
//   event for that handle follows it; the handle stays until it is destroyed, and Start and
//   Send fail on it with NET_ERR_CLOSED.
// - A failed connection attempt and a lost connection (end of stream, reset, a protocol error
//   of the server, keep-alive time-out, all without a close frame) give NO_TYPE once, with the
//   reason in iErrorCode and in words in pszFailedStep and pszReason (valid during the
//   callback only). The handle stays. When the block asks for reconnection, the library then
//   tries every reconnection interval whether the server can be reached (a TCP connection
//   that it closes again at once): RECONN_START for each attempt, nothing more for a failed
//   one, and RECONN_SUCC for the first that succeeds, after which it waits.
//   NET_WEBSOCKETCLIENT_Start then connects (at any time of this cycle, too), and
//   ESTABLISH_MSG or NO_TYPE follows.
// - Connections are numbered from one counter for all handles of the process, in the order
//   they are established: a number is never 0 and never used again, for the same handle or
//   another, so a later connection has a larger number. uiConnectionId names the connection
//   an event belongs to: ESTABLISH_MSG, every TEXT_MSG of that connection and the NO_TYPE or
//   CLOSE_MSG that ends it carry its number; a failed attempt and RECONN_START, RECONN_SUCC
//   carry 0. Once all 2^32 - 1 numbers are used, a handshake fails with NET_ERR_NO_RESOURCE.
// - Callbacks for one handle come one at a time and in order. When NET_WEBSOCKETCLIENT_Destroy
//   returns, no callback for that handle is running (except the one that may have called it)
//   or will run. Destroy holds none of the library's locks while a callback runs: it waits
//   only for a callback of that handle that is running on the I/O thread at that moment, so
//   the caller must not hold a lock of its own that the callback takes. Destroying an unknown
//   or already destroyed handle does nothing. Handles are never reused.
// - NET_WEBSOCKETCLIENT_Send sends exactly the bytes it is given (a trailing zero byte
//   included) as one text frame, without copying them: the I/O thread writes them from the
//   caller's buffer (masking them through its write buffer) while the caller waits, and Send
//   returns 1 once the frame is written, 0 when the connection is lost, closed or destroyed
//   first, or when the send deadline passes first. Frames of one handle go out in the order
//   of the calls. It fails at once (0, with its last error) on an unknown, closed or not yet
//   connected handle. Called from inside a callback, where the I/O thread cannot wait for
//   itself, it copies the bytes and returns 1 once the frame is queued. A sender waits only
//   for the I/O thread, so it must not hold a lock that the callback takes.
// - Send deadline: a frame not written 5 s after its call (time spent behind other frames
//   included) ends its connection as a loss does: NO_TYPE with NET_ERR_TIMEOUT, then
//   reconnection as after any loss. That frame's Send returns 0 with NET_ERR_TIMEOUT, and
//   the frames queued behind it return 0 with NET_ERR_NOT_CONNECTED. A frame counts as
//   written once the socket has taken it, so only a server that stops reading (its receive
//   buffer and our send buffer full) reaches the deadline. 5 s: a message of the protocol is
//   at most a few hundred KiB, which a working link takes in far less, while a server that
//   accepts and stops reading can hold a sender (and whatever waits behind that sender) for
//   no longer than that; the keep-alive would take 30 s and more.
// - A frame belongs to one connection: Send takes the one open at the call,
//   NET_WEBSOCKETCLIENT_SendOnConnection the one named. A frame is never written on another
//   connection, even when its own is lost and the next is established while it waits.
// - Messages up to 64 MiB are received; a larger one loses the connection (NO_TYPE).
// - Back-pressure, for a handle whose block sets byAckTexts: every TEXT_MSG stays outstanding
//   until the consumer acknowledges it with NET_WEBSOCKETCLIENT_AckText (from any thread, the
//   callback's own included, at any later time). While a connection has 64 texts or 16 MiB
//   of texts outstanding, the library starts no further read on it: what the server sends
//   waits in the socket buffers, and TCP holds the server back. Reading resumes as soon as
//   acknowledgements bring the connection below both bounds again. So a connection has at
//   most 64 texts, and less than 16 MiB plus one message, outstanding, whatever the server
//   sends: 64 texts keep a steady stream of small posts flowing without a pause, and 16 MiB
//   leaves room for a few large posts at a time. While reading is paused the keep-alive is
//   suspended (no ping goes out and no time-out runs: the silence is the consumer's, not the
//   server's); it starts afresh when reading resumes. The server's pings, close frame and end
//   of stream are seen only once reading resumes, after the texts before them; a server that
//   vanishes meanwhile is noticed then, or by the deadline of a send. An acknowledgement for
//   an ended connection or a destroyed handle does nothing. Without byAckTexts nothing is
//   counted and reading never pauses.
// - Every call may come from any thread, the callback's own included.

#ifdef __cplusplus
extern "C" {
#endif

// Event types of NET_WEBSOCKETCLIENT_MSG::iMsgType.
enum NET_WEBSOCKETCLIENT_MSG_TYPE {
    NO_TYPE = -1,        // connection attempt failed or connection lost
    TEXT_MSG = 1,        // a text message arrived
    CLOSE_MSG = 8,       // the peer closed the connection; last event of the handle
    ESTABLISH_MSG = 11,  // the WebSocket handshake is done
    RECONN_START = 13,   // a reconnection attempt begins
    RECONN_SUCC = 14,    // the server can be reached again; Start connects
};

// The event record handed to the callback; valid during the callback only.
typedef struct NET_WEBSOCKETCLIENT_MSG {
    int32_t iHandle;        // the handle the event belongs to
    int32_t iErrorCode;     // NO_TYPE: a NET_ERROR_CODE telling why; else NET_ERR_NONE
    uint32_t uiPayloadLen;  // TEXT_MSG: bytes at pPayload; else 0
    int32_t iMsgType;       // a NET_WEBSOCKETCLIENT_MSG_TYPE value
    const char* pPayload;   // TEXT_MSG: the message bytes; else null
    uint32_t uiConnectionId;  // the established connection the event belongs to; else 0
    const char* pszFailedStep;  // NO_TYPE: the step that failed, one of "resolve", "connect",
                                // "handshake", "read" and "write"; else null
    const char* pszReason;      // NO_TYPE: the network library's message for the failure
                                // (from the network, so log it as untrusted text); else null
} NET_WEBSOCKETCLIENT_MSG;

typedef void (*NET_WEBSOCKETCLIENT_CALLBACK)(int32_t iHandle, const NET_WEBSOCKETCLIENT_MSG* pMsg,
                                             void* pUser);

// The parameter block of NET_WEBSOCKETCLIENT_Create. The library copies what it needs during
// the call. A time value of 0 stands for the default given in its line.
typedef struct NET_WEBSOCKETCLIENT_PARAM {
    const char* pszUrl;               // "ws://" host [":" port] [path]; IPv6 hosts in brackets
    uint32_t uiUrlLen;                // bytes of pszUrl, without a terminating zero
    uint8_t byAutoReconnect;          // 1: reconnection attempts after NO_TYPE; 0: none
    uint32_t uiKeepAliveMs;           // 30000: ping after half this long without data from
                                      // the server; lost (NO_TYPE) after this long
    uint32_t uiHandshakeTimeoutMs;    // 2000: limit of the opening and of the closing handshake
    uint32_t uiReconnectIntervalMs;   // 3000: pause before each reconnection attempt
    uint32_t uiConnectTimeoutMs;      // 5000: limit of the TCP connection, counted from the start
                                      // of the attempt (name resolution included), for
                                      // connection and reconnection attempts alike
    NET_WEBSOCKETCLIENT_CALLBACK pfnCallback;  // must not be null
    void* pUser;                      // handed back to the callback
    uint8_t byAckTexts;               // 1: each TEXT_MSG is acknowledged with
                                      // NET_WEBSOCKETCLIENT_AckText, and reading pauses while
                                      // too many are outstanding (contract above); 0: no
                                      // acknowledgements, no pause
} NET_WEBSOCKETCLIENT_PARAM;

// A new handle (never -1, never one handed out before), or -1 with the last error set.
SKEINWAY_API int32_t NET_WEBSOCKETCLIENT_Create(const NET_WEBSOCKETCLIENT_PARAM* pParam);

// 1 when the attempt was started or one is under way or established already; 0 (last error
// set) for an unknown or closed handle.
SKEINWAY_API int32_t NET_WEBSOCKETCLIENT_Start(int32_t iHandle);

// iMsgType 1 sends a text frame; iFinal 1 marks it as the whole message. Other values fail
// with NET_ERR_INVALID_PARAM. 1 when the frame was written (or, inside a callback, queued),
// 0 (last error set) otherwise.
SKEINWAY_API int32_t NET_WEBSOCKETCLIENT_Send(int32_t iHandle, int32_t iMsgType, int32_t iFinal,
                                              const char* pData, uint32_t uiLen);

// As NET_WEBSOCKETCLIENT_Send, on the connection numbered uiConnectionId only: 0 with
// NET_ERR_NOT_CONNECTED unless that connection is the open one, and 0 when it is lost before
// the frame is written, whatever connection is open by then.
SKEINWAY_API int32_t NET_WEBSOCKETCLIENT_SendOnConnection(int32_t iHandle, uint32_t uiConnectionId,
                                                          int32_t iMsgType, int32_t iFinal,
                                                          const char* pData, uint32_t uiLen);

// The consumer is done with one TEXT_MSG of the connection uiConnectionId (handles whose block
// sets byAckTexts). The acknowledgement is taken on the I/O thread, where one for an ended
// connection, or one more than the connection's outstanding texts, does nothing. 1 when the
// handle is known, 0 (last error set) otherwise.
SKEINWAY_API int32_t NET_WEBSOCKETCLIENT_AckText(int32_t iHandle, uint32_t uiConnectionId);

// Starts the close handshake of an open connection and forgets the handle. Frames not yet
// being written are dropped; a frame being written, and the close after it, get the handshake
// limit, after which the socket is shut, so their senders return by then at the latest.
// 1 when the handle was known, 0 (last error set) otherwise.
SKEINWAY_API int32_t NET_WEBSOCKETCLIENT_Destroy(int32_t iHandle);

#ifdef __cplusplus
}
#endif
