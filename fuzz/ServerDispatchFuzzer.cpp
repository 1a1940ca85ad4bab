// Texts that a server sends, received by an upgrade server's connection through its WebSocket
// client and its own dispatch: key answers with their public key and the share-key
// derivation, posts turned into host records, statuses. The input is a series of texts, each
// ended by a zero byte as on the wire; each input gets a fresh server that has sent its key
// request on the scripted transport of the engine tests. Besides crashes, leaks and undefined
// behaviour it stops on two broken promises: the one key request is answered by more than one
// key notification (agreed or refused), or the server sends anything in reply to a text.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include <openssl/crypto.h>

#include "FakeTransport.h"
#include "corvel/MessageLoopForNotify.h"
#include "foundation/ScopedRefPtr.h"
#include "logical/NetworkComm/protocol/DHAlgorithm.h"
#include "logical/UpgradeServer.h"
#include "orvanedesk/IAbstractUpgradeServerObserver.h"

namespace {

using Observer = orvanedesk::IAbstractUpgradeServerObserver;

constexpr int kDrainTimeoutMs = 30000;

class CNotificationCounter : public Observer {
public:
    void UpdateUpgradeServerState(const Param& stParam) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_vecTypes.push_back(stParam.iType);
    }
    size_t Count(int32_t iType) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return static_cast<size_t>(std::count(m_vecTypes.begin(), m_vecTypes.end(), iType));
    }

private:
    mutable std::mutex m_mutex;
    std::vector<int32_t> m_vecTypes;
};

// Everything posted to the notification loop so far has run, and what that posted, too.
void Drain() {
    Corvel::CMessageLoopForNotify& loop = Corvel::CSingleton<Corvel::CMessageLoopForNotify>::Instance();
    if (!loop.WaitForIdle(kDrainTimeoutMs) || !loop.WaitForIdle(kDrainTimeoutMs)) {
        std::fprintf(stderr, "the notification loop did not become idle\n");
        std::abort();
    }
}

// OpenSSL keeps state for each thread that used it (the loop's error queue, after a key
// answer); a thread frees it when it ends, but the leak check at the process's exit would take
// the loop's, which lives on, for a leak. So the loop drops it after every input.
class CDropOpenSslThreadState : public Corvel::CTask {
public:
    void Run() override { OPENSSL_thread_stop(); }
};

void Fail(const char* pszWhat) {
    std::fprintf(stderr, "broken promise: %s\n", pszWhat);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    ::setenv("CORVEL_LOG_OFF", "1", 1);
    Corvel::CSingleton<Corvel::CMessageLoopForNotify>::Instance().Start();
    // The plug-in's group, made once as at its start.
    if (!g_pDHAlgorithm || !g_pDHAlgorithm->GenerateParameters(1024)) {
        Fail("no key-exchange group");
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    TamberTest::CFakeTransport& transport = TamberTest::CFakeTransport::Instance();
    CNotificationCounter counter;
    {
        orvanedesk::ServerInfo stInfo;
        stInfo.strAddress = "127.0.0.1";
        stInfo.usPort = 15100;
        Corvel::CScopedRefPtr<Tamber::CUpgradeServer> pServer(
            new Tamber::CUpgradeServer("FUZZ-SERVER", "fuzz", stInfo, false, true));
        pServer->AddObserver(&counter);
        if (!pServer->Connect()) {
            Fail("the server did not connect");
        }
        const int32_t iHandle = transport.LastHandle();
        transport.Establish(iHandle);
        Drain();
        // The fuzzer's thread plays the work thread, which the connection asked for the request.
        pServer->RequestExchangePublicKey();
        if (transport.Frames(iHandle).size() != 1) {
            Fail("no key request went out");
        }

        const char* const pszBegin = reinterpret_cast<const char*>(pData);
        const char* const pszEnd = pszBegin + nSize;
        for (const char* pszText = pszBegin; pszText < pszEnd;) {
            const char* pszZero = std::find(pszText, pszEnd, '\0');
            const char* pszNext = pszZero < pszEnd ? pszZero + 1 : pszEnd;
            transport.Text(iHandle, std::string(pszText, pszNext));
            pszText = pszNext;
        }
        Drain();

        if (counter.Count(Observer::KeyExchanged) + counter.Count(Observer::KeyExchangeRefused) > 1) {
            Fail("one key request, more than one key notification");
        }
        if (transport.Frames(iHandle).size() != 1) {
            Fail("the server sent something in reply to a text");
        }
        pServer->RemoveObserverSync(&counter);
    }
    Corvel::CSingleton<Corvel::CMessageLoopForNotify>::Instance().PostTask(new CDropOpenSslThreadState);
    Drain();
    transport.Reset();
    return 0;
}
