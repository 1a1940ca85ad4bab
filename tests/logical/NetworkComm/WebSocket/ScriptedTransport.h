#pragma once

// Stands in for the WebSocket transport library in the client's tests: the same C operations
// (compiled into the test program, whose definitions win over the library's), recording every
// call, with results the test sets and events the test reports as the library would.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "skeinway/NetWebSocketClient.h"

class CScriptedTransport {
public:
    struct Call {
        enum Kind { kCreate, kStart, kSend, kDestroy };
        Kind eKind;
        int32_t iHandle;
        std::thread::id thread;
    };
    struct Created {
        int32_t iHandle;
        std::string strUrl;              // pszUrl up to uiUrlLen
        NET_WEBSOCKETCLIENT_PARAM stParam;  // as given; pszUrl is dangling after the call
    };
    struct Ack {
        int32_t iHandle;
        uint32_t uConnectionId;
        std::thread::id thread;
    };
    struct Sent {
        int32_t iHandle;
        int32_t iMsgType;
        int32_t iFinal;
        std::string strBytes;
        bool bBound;              // through SendOnConnection
        uint32_t uConnectionId;   // the connection it was bound to, else 0
        bool bAccepted;           // the result was 1
    };

    static CScriptedTransport& Instance();

    // Forgets every call and script; handle numbers go on growing, connections are numbered
    // from 1 again.
    void Reset();
    // The next Create fails with this library error code.
    void FailNextCreate(int32_t iError);
    // Sends fail with this code from now on; 0 lets them succeed again.
    void FailSends(int32_t iError);

    // Reports an event of the handle to the callback of its parameter block, on the calling
    // thread, as the library's thread would; also after the handle was destroyed, for races.
    // It numbers connections as the library does, from one counter for every handle:
    // ESTABLISH_MSG opens the next one on its handle, which TEXT_MSG carries and NO_TYPE or
    // CLOSE_MSG carries and ends; other events carry 0.
    void Report(int32_t iHandle, int32_t iType, const char* pPayload = nullptr, uint32_t uiLen = 0);
    // Reports an event carrying exactly this connection number, changing no connection.
    void ReportOn(int32_t iHandle, uint32_t uConnectionId, int32_t iType, const char* pPayload = nullptr,
                  uint32_t uiLen = 0);
    // The handle's open connection as Report numbered it; 0 while none is.
    uint32_t OpenConnection(int32_t iHandle) const;
    // Calls the callback of iBlockHandle's block with exactly these arguments.
    void CallCallback(int32_t iBlockHandle, int32_t iHandle, const NET_WEBSOCKETCLIENT_MSG* pMsg, void* pUser);

    std::vector<Call> Calls() const;
    std::vector<Created> Creates() const;
    std::vector<Sent> Sends() const;
    // Acknowledged texts, apart from Calls.
    std::vector<Ack> Acks() const;
    size_t CountCalls(Call::Kind eKind, int32_t iHandle) const;

    // The library's side of the operations.
    int32_t Create(const NET_WEBSOCKETCLIENT_PARAM* pParam);
    int32_t Start(int32_t iHandle);
    int32_t Send(int32_t iHandle, int32_t iMsgType, int32_t iFinal, const char* pData, uint32_t uiLen);
    // Refused with NET_ERR_NOT_CONNECTED unless uConnectionId is the handle's open connection.
    int32_t SendOnConnection(int32_t iHandle, uint32_t uConnectionId, int32_t iMsgType, int32_t iFinal,
                             const char* pData, uint32_t uiLen);
    int32_t Destroy(int32_t iHandle);
    int32_t AckText(int32_t iHandle, uint32_t uConnectionId);

private:
    CScriptedTransport() = default;
    void Record(Call::Kind eKind, int32_t iHandle);
    bool FindBlock(int32_t iHandle, NET_WEBSOCKETCLIENT_PARAM& stParam) const;
    void Deliver(int32_t iHandle, uint32_t uConnectionId, int32_t iType, const char* pPayload, uint32_t uiLen);
    // The connection an event of this type carries, opening or ending one as the library does.
    uint32_t NumberEvent(int32_t iHandle, int32_t iType);
    int32_t SendAs(int32_t iHandle, bool bBound, uint32_t uConnectionId, int32_t iMsgType, int32_t iFinal,
                   const char* pData, uint32_t uiLen);


    mutable std::mutex m_mtx;
    std::vector<Call> m_vecCalls;
    std::vector<Created> m_vecCreated;
    std::vector<Sent> m_vecSent;
    std::vector<Ack> m_vecAcks;
    std::vector<int32_t> m_vecLive;
    std::map<int32_t, uint32_t> m_mapOpenConnections;  // 0 while none is open
    uint32_t m_uLastConnection = 0;
    int32_t m_iLastHandle = 100;
    int32_t m_iCreateError = 0;
    int32_t m_iSendError = 0;
    // Held while a report runs: Destroy waits for it, as the library does.
    std::mutex m_mtxReport;
};
