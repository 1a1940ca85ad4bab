// Benchmark 1: writing the NOTIFY_DEVICE_ADD requests of 10,000 devices (20 documents) with the
// protocol helper and ToXml, against building and dumping the same trees with libxml2 alone.
#include <benchmark/benchmark.h>

#include "BenchContext.h"
#include "BenchData.h"
#include "EvpLoginEncryptor.h"
#include "LibxmlDeviceListWriter.h"
#include "corvel/GuidUtil.h"
#include "foundation/Singleton.h"
#include "logical/NetworkComm/protocol/ProtocolHelper.h"

namespace TamberBench {

namespace {

// The devices as AddDevices hands them to the builder, logins encrypted, with the envelope's
// texts at their real lengths.
struct WriteInput {
    // The same encrypted logins are kept in two forms: set into device copies for the plug-in's
    // builder, and as the flat list that the baseline writer takes beside the plain devices.
    std::vector<orvanedesk::AddDeviceParam> vecEncrypted;
    std::vector<std::string> vecLogins;
    CLibxmlDeviceListWriter::Envelope stEnvelope;
    std::vector<std::string> vecSequences;
};

// Prepared once, on the first call. Both benchmarks call this before their loops, so encryption
// and GUID creation are not timed.
const WriteInput& Input() {
    static const WriteInput s_input = [] {
        WriteInput stInput;
        const std::vector<orvanedesk::AddDeviceParam>& vecDevices = CBenchContext::Instance().Devices();
        const unsigned char abyShareKey[16] = {7, 1, 4, 2};
        CEvpLoginEncryptor::Result stLogins = CEvpLoginEncryptor::Encrypt(abyShareKey, vecDevices);
        stInput.vecEncrypted = vecDevices;
        for (size_t i = 0; i < vecDevices.size(); ++i) {
            // The list holds two entries per device, user name then password: device 3 takes
            // entries 6 and 7.
            stInput.vecEncrypted[i].stLoginInfo.strUserName = stLogins.vecLogins[2 * i];
            stInput.vecEncrypted[i].stLoginInfo.strPassword = stLogins.vecLogins[2 * i + 1];
        }
        // Moved only after the loop above has copied from it; the data key is a separate member
        // and can still be read below.
        stInput.vecLogins = std::move(stLogins.vecLogins);
        stInput.stEnvelope.strToken = std::string(64, 'e');
        stInput.stEnvelope.strDataKey = stLogins.strDataKey;
        stInput.stEnvelope.strSecuID = Corvel::GuidUtil::CreateGuid();
        // Only the baseline is given these sequences, one per document; the plug-in's builder is
        // called without any.
        for (size_t i = 0; i < kDeviceListDocuments; ++i) {
            stInput.vecSequences.push_back(Corvel::GuidUtil::CreateGuid());
        }
        return stInput;
    }();
    return s_input;
}

void WritePlugin(benchmark::State& state) {
    const WriteInput& stInput = Input();
    const Tamber::CProtocolHelper& helper = Corvel::CSingleton<Tamber::CProtocolHelper>::Instance();
    size_t nBytes = 0;
    size_t nDocuments = 0;
    for (auto _ : state) {
        // Reset in each iteration, so that the counter gives the size of one full set of documents
        // and not a running total.
        nBytes = 0;
        const std::vector<std::shared_ptr<Tamber::CMessage>> vecRequests =
            helper.BuildAddDevicesReqs(stInput.vecEncrypted, stInput.stEnvelope.strToken,
                                       stInput.stEnvelope.strDataKey, stInput.stEnvelope.strSecuID);
        for (const std::shared_ptr<Tamber::CMessage>& pRequest : vecRequests) {
            // Turning the messages into text belongs to the measured work. Each text is released
            // before the next is made, so only one is held at a time.
            const std::string strText = pRequest->ToXml();
            nBytes += strText.size();
        }
        nDocuments = vecRequests.size();
        benchmark::DoNotOptimize(nBytes);
    }
    state.counters["bytes"] = static_cast<double>(nBytes);
    state.counters["documents"] = static_cast<double>(nDocuments);
}

void WriteBaseline(benchmark::State& state) {
    const WriteInput& stInput = Input();
    size_t nBytes = 0;
    size_t nDocuments = 0;
    for (auto _ : state) {
        nBytes = 0;
        // The baseline returns finished texts, so here the whole set is in memory at once and the
        // loop below only adds up sizes.
        const std::vector<std::string> vecTexts = CLibxmlDeviceListWriter::Write(
            CBenchContext::Instance().Devices(), stInput.vecLogins, stInput.stEnvelope, stInput.vecSequences);
        for (const std::string& strText : vecTexts) {
            nBytes += strText.size();
        }
        nDocuments = vecTexts.size();
        benchmark::DoNotOptimize(nBytes);
    }
    // Both benchmarks report bytes and documents under the same names, so that their output can be
    // compared along with their times.
    state.counters["bytes"] = static_cast<double>(nBytes);
    state.counters["documents"] = static_cast<double>(nDocuments);
}

BENCHMARK(WritePlugin)->Name("1_write_device_lists/plugin")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(WriteBaseline)->Name("1_write_device_lists/baseline")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

}  // namespace TamberBench
