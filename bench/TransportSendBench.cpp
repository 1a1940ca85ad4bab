// Benchmark 7: the transport library sending 20 device-list messages of about 250 KB each to
// the loopback server, from the first Send until the server has read the last, against Boost.Beast
// alone sending the same bytes with the same frame and socket settings to the same server.
#include <benchmark/benchmark.h>

#include <string>

#include "BeastSender.h"
#include "BenchContext.h"
#include "SkeinwaySender.h"

namespace TamberBench {

namespace {

constexpr size_t kMessages = 20;

// A device list of 500 entries with its trailing zero byte, as the plug-in sends one.
const std::string& DeviceListMessage() {
    static const std::string s_strText = [] {
        std::string strText = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Message version=\"v1.0\"><Pack>";
        for (int i = 0; i < 500; ++i) {
            strText += "<Device><Guid>6F9619FF-8B86-D011-B42D-00C04FC9" + std::to_string(1000 + i) + "</Guid><Name>camera " +
                       std::to_string(i) + "</Name><IP>192.168.1." + std::to_string(i % 250) +
                       "</IP><Port>8000</Port><UserName>YWRtaW4xMjM0NTY3ODkwYWJjZGVm</UserName>"
                       "<Password>cGFzc3dvcmQxMjM0NTY3ODkwYWJjZGVmZ2hpams=</Password>" +
                       std::string(300, ' ') + "</Device>\n";
        }
        strText += "</Pack></Message>\n";
        strText.push_back('\0');
        return strText;
    }();
    return s_strText;
}

// Sends the 20 messages and waits until the server has them all.
template <class Sender>
void SendMessages(benchmark::State& state, Sender& sender) {
    CLoopbackServer& server = CBenchContext::Instance().Server();
    const std::string& strMessage = DeviceListMessage();
    for (auto _ : state) {
        const size_t nBefore = server.Messages();
        bool bSent = true;
        for (size_t i = 0; i < kMessages; ++i) {
            bSent = sender.Send(strMessage) && bSent;
        }
        if (!bSent || !server.WaitForMessages(nBefore + kMessages)) {
            state.SkipWithError("the messages did not arrive");
            break;
        }
    }
    state.counters["bytes"] = static_cast<double>(kMessages * strMessage.size());
}

void TransportPlugin(benchmark::State& state) {
    CSkeinwaySender sender(CBenchContext::Instance().Server().Port());
    if (!sender.IsOpen()) {
        state.SkipWithError("no connection to the loopback server");
        return;
    }
    SendMessages(state, sender);
}

void TransportBaseline(benchmark::State& state) {
    CBeastSender sender(CBenchContext::Instance().Server().Port());
    if (!sender.IsOpen()) {
        state.SkipWithError("no connection to the loopback server");
        return;
    }
    SendMessages(state, sender);
}

BENCHMARK(TransportPlugin)->Name("7_transport_send/plugin")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(TransportBaseline)->Name("7_transport_send/baseline")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

}  // namespace TamberBench
