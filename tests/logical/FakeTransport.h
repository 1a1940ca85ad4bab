#pragma once

// A scripted stand-in for the WebSocket transport library, linked into engine tests in place
// of the real one: it records every created handle and every frame sent, and the test plays
// the library's I/O thread by firing events on a handle from its own thread.
//
//   TamberTest::CFakeTransport& transport = TamberTest::CFakeTransport::Instance();
//   server->Connect();
//   const int32_t iHandle = transport.LastHandle();
//   transport.Establish(iHandle);                       // the client's callback runs here
//   ASSERT_TRUE(transport.WaitForFrames(iHandle, 1));   // the key request
//
// Connections are numbered as the library numbers them, from one counter for every handle (1,
// 2, ... from each Reset): each Establish opens the next one on its handle, Text carries the
// open one, Lose and Close carry it and end it. A send bound to a connection that is not the
// handle's open one is refused (NET_ERR_NOT_CONNECTED).

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "skeinway/NetWebSocketClient.h"

namespace TamberTest {

class CFakeTransport {
public:
    static CFakeTransport& Instance();

    // Forgets every handle and script (handles already given out stay unknown) and numbers
    // connections from 1 again.
    void Reset();

    // The next Create fails with this library error code.
    void FailNextCreate(int32_t iErrorCode);

    // -1 when none was created yet.
    int32_t LastHandle() const;
    int CreatedCount() const;
    std::string Url(int32_t iHandle) const;
    int StartCount(int32_t iHandle) const;
    bool IsDestroyed(int32_t iHandle) const;

    // Frames sent on the handle, each exactly as handed to Send (the trailing zero included).
    std::vector<std::string> Frames(int32_t iHandle) const;
    // The link stops carrying frames while still reported up, as when a send runs past its
    // deadline: after nFrames more frames have gone, every Send on the handle fails with
    // NET_ERR_CONNECTION_LOST.
    void FailSendsAfter(int32_t iHandle, size_t nFrames);
    // Frames handed to Send that did not go, in order.
    std::vector<std::string> FailedFrames(int32_t iHandle) const;
    // The connection each of Frames went out on, in the same order.
    std::vector<uint32_t> FrameConnections(int32_t iHandle) const;
    // Sends bound to a connection that was not the open one, all refused.
    int RefusedSends(int32_t iHandle) const;
    // The handle's open connection; 0 while none is.
    uint32_t OpenConnection(int32_t iHandle) const;
    // Texts of the handle that its consumer acknowledged (of any connection).
    int AckedTexts(int32_t iHandle) const;
    // All frames of every handle, in sending order.
    std::vector<std::string> AllFrames() const;
    bool WaitForFrames(int32_t iHandle, size_t nFrames) const;

    // Library events, delivered on the calling thread. Establish returns the new connection's
    // number.
    uint32_t Establish(int32_t iHandle);
    void Lose(int32_t iHandle, int32_t iErrorCode = NET_ERR_CONNECTION_LOST);  // NO_TYPE
    void Close(int32_t iHandle);                                              // CLOSE_MSG
    void Text(int32_t iHandle, const std::string& strText);
    // A text carrying exactly this connection number, as a test of a stale event needs.
    void TextOn(int32_t iHandle, uint32_t uConnectionId, const std::string& strText);
    void ReconnectSucceeded(int32_t iHandle);

    // The library's side of the C operations.
    int32_t Create(const NET_WEBSOCKETCLIENT_PARAM* pParam);
    int32_t Start(int32_t iHandle);
    int32_t Send(int32_t iHandle, const char* pData, uint32_t uiLen);
    int32_t SendOnConnection(int32_t iHandle, uint32_t uConnectionId, const char* pData, uint32_t uiLen);
    int32_t Destroy(int32_t iHandle);
    int32_t AckText(int32_t iHandle);
    static int32_t GetLastError();

private:
    struct Handle {
        std::string strUrl;
        NET_WEBSOCKETCLIENT_CALLBACK pfnCallback = nullptr;
        void* pUser = nullptr;
        int iStarts = 0;
        bool bConnected = false;
        bool bDestroyed = false;
        uint32_t uOpenConnection = 0;  // 0 while none is open
        int iRefusedSends = 0;
        int iAckedTexts = 0;
        int iCallbacksRunning = 0;
        std::thread::id callbackThread;
        std::vector<std::string> vecFrames;
        size_t nFramesUntilFailure = SIZE_MAX;
        std::vector<std::string> vecFailedFrames;
        std::vector<uint32_t> vecFrameConnections;
    };

    CFakeTransport() = default;
    void Fire(int32_t iHandle, int32_t iType, int32_t iErrorCode, const std::string& strPayload,
              uint32_t uConnectionId);
    // Marks the handle's connection lost or closed and returns its number (0: none was open).
    uint32_t EndConnection(int32_t iHandle);
    // Under m_mutex: records the frame on the handle's open connection.
    int32_t SendLocked(Handle& handle, const char* pData, uint32_t uiLen);

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_cv;
    std::map<int32_t, Handle> m_mapHandles;
    std::vector<std::string> m_vecAllFrames;
    int32_t m_iNextHandle = 1;
    uint32_t m_uLastConnection = 0;
    int32_t m_iLastHandle = -1;
    int32_t m_iFailNextCreate = 0;
};

}  // namespace TamberTest
