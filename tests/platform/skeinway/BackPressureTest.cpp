#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "EventRecorder.h"
#include "PythonPeer.h"
#include "TestClient.h"
#include "skeinway/NetWebSocketClient.h"

namespace {

using namespace std::chrono_literals;

// The bounds the header promises.
constexpr size_t kMaxUnackedTexts = 64;
constexpr uint64_t kMaxUnackedBytes = 16u * 1024u * 1024u;

// The consumer of a numbered flood (the peer's NUMBERED): keeps only each text's number and
// size, and acknowledges nothing until told to.
class CFloodConsumer {
public:
    struct Seen {
        std::vector<long> vecNumbers;         // of the numbered texts, in arrival order
        std::vector<std::string> vecOthers;   // every other text, whole
        size_t nTexts = 0;
        uint64_t uBytes = 0;
        size_t nLost = 0;                     // NO_TYPE and CLOSE_MSG
    };

    static void Callback(int32_t iHandle, const NET_WEBSOCKETCLIENT_MSG* pMsg, void* pUser) {
        static_cast<CFloodConsumer*>(pUser)->Take(iHandle, *pMsg);
    }

    // Acknowledges every text so far, and from now on each one as it comes.
    void AckFromNowOn() {
        size_t nSoFar = 0;
        int32_t iHandle = -1;
        uint32_t uConnectionId = 0;
        {
            std::lock_guard<std::mutex> lock(m_mtx);
            m_bAcking = true;
            nSoFar = m_seen.nTexts;
            iHandle = m_iHandle;
            uConnectionId = m_uConnectionId;
        }
        for (size_t i = 0; i < nSoFar; ++i) {
            EXPECT_EQ(NET_WEBSOCKETCLIENT_AckText(iHandle, uConnectionId), 1);
        }
    }

    bool WaitUntil(const std::function<bool(const Seen&)>& pred, std::chrono::milliseconds timeout = 30s) {
        std::unique_lock<std::mutex> lock(m_mtx);
        return m_cv.wait_for(lock, timeout, [&] { return pred(m_seen); });
    }
    // True when no text comes during the whole period.
    bool NoTextFor(std::chrono::milliseconds period) {
        std::unique_lock<std::mutex> lock(m_mtx);
        const size_t nBefore = m_seen.nTexts;
        return !m_cv.wait_for(lock, period, [&] { return m_seen.nTexts != nBefore; });
    }
    Seen Get() const {
        std::lock_guard<std::mutex> lock(m_mtx);
        return m_seen;
    }

private:
    void Take(int32_t iHandle, const NET_WEBSOCKETCLIENT_MSG& stMsg) {
        bool bAck = false;
        {
            std::lock_guard<std::mutex> lock(m_mtx);
            if (stMsg.iMsgType == ESTABLISH_MSG) {
                m_iHandle = iHandle;
                m_uConnectionId = stMsg.uiConnectionId;
            } else if (stMsg.iMsgType == NO_TYPE || stMsg.iMsgType == CLOSE_MSG) {
                ++m_seen.nLost;
            } else if (stMsg.iMsgType == TEXT_MSG) {
                const std::string strHead(stMsg.pPayload, std::min<uint32_t>(stMsg.uiPayloadLen, 9));
                if (strHead.size() == 9 && strHead[8] == ' ') {
                    m_seen.vecNumbers.push_back(std::strtol(strHead.c_str(), nullptr, 10));
                } else {
                    m_seen.vecOthers.emplace_back(stMsg.pPayload, stMsg.uiPayloadLen);
                }
                ++m_seen.nTexts;
                m_seen.uBytes += stMsg.uiPayloadLen;
                bAck = m_bAcking;
            }
        }
        m_cv.notify_all();
        if (bAck) {
            EXPECT_EQ(NET_WEBSOCKETCLIENT_AckText(iHandle, stMsg.uiConnectionId), 1);
        }
    }

    mutable std::mutex m_mtx;
    std::condition_variable m_cv;
    Seen m_seen;
    bool m_bAcking = false;
    int32_t m_iHandle = -1;
    uint32_t m_uConnectionId = 0;
};

// How many texts of NUMBERED floods the peer has handed to its sockets, asked on a handle of
// its own.
long AskSent(CEventRecorder& recorder, int32_t iHandle) {
    const size_t nBefore = TextsOf(recorder.GetEvents(), iHandle).size();
    EXPECT_EQ(SendText(iHandle, "SENT"), 1);
    EXPECT_TRUE(recorder.WaitUntil(
        [&](const CEventRecorder::Events& events) { return TextsOf(events, iHandle).size() > nBefore; }));
    const auto vecTexts = TextsOf(recorder.GetEvents(), iHandle);
    if (vecTexts.size() <= nBefore || vecTexts.back().rfind("SENT ", 0) != 0) return -1;
    return std::strtol(vecTexts.back().c_str() + 5, nullptr, 10);
}

TEST(SkeinwayBackPressure, AFloodWaitsInTheServerUntilTheConsumerCatchesUp) {
    struct Case {
        const char* pszName;
        long lTexts;
        long lBytes;
    };
    // Far more than the socket buffers between the two hold, so that a server held back
    // cannot have sent it all.
    const Case aCases[] = {
        {"small texts meet the count bound", 20000, 1024},
        {"large texts meet the byte bound", 64, 1024 * 1024},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pszName);
        // No pings from the peer: a client that is not reading cannot answer them.
        CPythonPeer peer;
        ASSERT_TRUE(peer.Start("127.0.0.1", 0, {"--ping-interval", "0"}));
        CFloodConsumer consumer;
        CEventRecorder queries;
        ClientOptions stFloodOptions;
        stFloodOptions.byAckTexts = 1;
        // Far shorter than the pause below: the paused connection must outlast it.
        stFloodOptions.uiKeepAliveMs = 300;
        const CScopedHandle flood(
            CreateClient(Url("127.0.0.1", peer.GetPort()), &CFloodConsumer::Callback, &consumer, stFloodOptions));
        const CScopedHandle query(CreateClient(Url("127.0.0.1", peer.GetPort()), queries));
        ASSERT_EQ(NET_WEBSOCKETCLIENT_Start(flood.Get()), 1);
        ASSERT_EQ(NET_WEBSOCKETCLIENT_Start(query.Get()), 1);
        ASSERT_TRUE(queries.WaitForCount(ESTABLISH_MSG, 1));
        ASSERT_TRUE(consumer.WaitUntil([](const CFloodConsumer::Seen& seen) { return seen.nTexts == 1; }));

        ASSERT_EQ(SendText(flood.Get(), "NUMBERED " + std::to_string(c.lTexts) + " " + std::to_string(c.lBytes)), 1);
        ASSERT_TRUE(consumer.WaitUntil([](const CFloodConsumer::Seen& seen) {
            return seen.nTexts >= kMaxUnackedTexts || seen.uBytes >= kMaxUnackedBytes;
        }));
        // Reading has stopped, for several keep-alive periods.
        EXPECT_TRUE(consumer.NoTextFor(1000ms));
        const CFloodConsumer::Seen held = consumer.Get();
        EXPECT_LE(held.nTexts, kMaxUnackedTexts);
        EXPECT_LT(held.uBytes, kMaxUnackedBytes + static_cast<uint64_t>(c.lBytes));
        // The rest waits in the server, whose writes stall.
        const long lSentHeld = AskSent(queries, query.Get());
        EXPECT_LT(lSentHeld, c.lTexts);
        // Acknowledgements of another connection release nothing.
        for (size_t i = 0; i < kMaxUnackedTexts; ++i) EXPECT_EQ(NET_WEBSOCKETCLIENT_AckText(flood.Get(), 2), 1);
        EXPECT_TRUE(consumer.NoTextFor(300ms));
        EXPECT_EQ(AskSent(queries, query.Get()), lSentHeld);

        consumer.AckFromNowOn();
        ASSERT_TRUE(consumer.WaitUntil(
            [&](const CFloodConsumer::Seen& seen) {
                return seen.vecNumbers.size() >= static_cast<size_t>(c.lTexts) || seen.nLost > 0;
            },
            120s));
        ASSERT_EQ(consumer.Get().nLost, 0u) << "the paused connection was lost";
        ASSERT_EQ(SendText(flood.Get(), "ECHO still there"), 1);
        ASSERT_TRUE(consumer.WaitUntil([](const CFloodConsumer::Seen& seen) { return seen.vecOthers.size() == 2; }));

        const CFloodConsumer::Seen all = consumer.Get();
        EXPECT_EQ(all.nLost, 0u);
        EXPECT_EQ(all.vecOthers.back(), "still there");
        ASSERT_EQ(all.vecNumbers.size(), static_cast<size_t>(c.lTexts));
        for (size_t i = 0; i < all.vecNumbers.size(); ++i) {
            ASSERT_EQ(all.vecNumbers[i], static_cast<long>(i)) << "out of order";
        }
        EXPECT_EQ(AskSent(queries, query.Get()), c.lTexts);
    }
}

}  // namespace
