// Benchmark 1: writing the NOTIFY_DEVICE_ADD requests of 10,000 devices (20 documents) with the
// protocol helper and ToXml, against building and dumping the same trees with libxml2 alone.
#include <benchmark/benchmark.h>

#include <utility>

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
    // Copies of the devices with the encrypted logins already in place, read by the plug-in's side
    // only.
    std::vector<orvanedesk::AddDeviceParam> vecEncrypted;
    // The same logins as a flat list for the baseline, which takes the devices unchanged and the
    // logins beside them.
    std::vector<std::string> vecLogins;
    CLibxmlDeviceListWriter::Envelope stEnvelope;
    // One id per document, used by the baseline only; the plug-in's builder is given none.
    std::vector<std::string> vecSequences;
};

// Built once, on the first call, and shared by both benchmarks, so that they write the same
// logins, token, data key and security id. Both call it ahead of their timed loop, which keeps the
// encryption out of the results.
const WriteInput& Input() {
    static const WriteInput s_input = [] {
        WriteInput stInput;
        const std::vector<orvanedesk::AddDeviceParam>& vecDevices = CBenchContext::Instance().Devices();
        const unsigned char abyShareKey[16] = {7, 1, 4, 2};
        CEvpLoginEncryptor::Result stLogins = CEvpLoginEncryptor().Encrypt(abyShareKey, vecDevices);
        // A copy, because the context's own devices must keep their plain logins for the baseline
        // and for other users of the context.
        stInput.vecEncrypted = vecDevices;
        for (size_t i = 0; i < vecDevices.size(); ++i) {
            // The list holds two entries per device, user name first: device 3 has its name at
            // index 6 and its password at index 7.
            stInput.vecEncrypted[i].stLoginInfo.strUserName = stLogins.vecLogins[2 * i];
            stInput.vecEncrypted[i].stLoginInfo.strPassword = stLogins.vecLogins[2 * i + 1];
        }
        // Moved only after the loop above has read the list; the data key is a separate member and
        // can still be read below.
        stInput.vecLogins = std::move(stLogins.vecLogins);
        stInput.stEnvelope.strToken = std::string(64, 'e');
        stInput.stEnvelope.strDataKey = stLogins.strDataKey;
        stInput.stEnvelope.strSecuID = Corvel::GuidUtil::CreateGuid();
        for (size_t i = 0; i < kDeviceListDocuments; ++i) {
            stInput.vecSequences.push_back(Corvel::GuidUtil::CreateGuid());
        }
        return stInput;
    }();
    return s_input;
}

// One round of each side (the bytes and documents written), a function of its own so that a
// profiler can count it alone.
[[gnu::noinline]] std::pair<size_t, size_t> WritePluginRound(const WriteInput& stInput) {
    // All requests are built as trees first and then turned into text one at a time. Each text is
    // dropped once its size is added, and releasing the list of requests at the end falls within
    // the round too.
    const std::vector<std::shared_ptr<Tamber::CMessage>> vecRequests =
        Corvel::CSingleton<Tamber::CProtocolHelper>::Instance().BuildAddDevicesReqs(
            stInput.vecEncrypted, stInput.stEnvelope.strToken, stInput.stEnvelope.strDataKey, stInput.stEnvelope.strSecuID);
    size_t nBytes = 0;
    for (const std::shared_ptr<Tamber::CMessage>& pRequest : vecRequests) {
        nBytes += pRequest->ToXml().size();
    }
    return {nBytes, vecRequests.size()};
}

[[gnu::noinline]] std::pair<size_t, size_t> WriteBaselineRound(const WriteInput& stInput) {
    // Unlike the plug-in's round, this one holds the texts of all documents at once until it
    // returns.
    const std::vector<std::string> vecTexts = CLibxmlDeviceListWriter::Write(
        CBenchContext::Instance().Devices(), stInput.vecLogins, stInput.stEnvelope, stInput.vecSequences);
    size_t nBytes = 0;
    for (const std::string& strText : vecTexts) {
        nBytes += strText.size();
    }
    return {nBytes, vecTexts.size()};
}

void WritePlugin(benchmark::State& state) {
    const WriteInput& stInput = Input();
    // Declared outside the loop so that the last round's result is left for the counters. They are
    // plain values, neither summed nor averaged, so the two benchmarks' bytes and documents can be
    // compared directly.
    std::pair<size_t, size_t> stWritten;
    for (auto _ : state) {
        stWritten = WritePluginRound(stInput);
        // Makes the result count as used, so that the compiler cannot drop the work as dead code.
        benchmark::DoNotOptimize(stWritten);
    }
    state.counters["bytes"] = static_cast<double>(stWritten.first);
    state.counters["documents"] = static_cast<double>(stWritten.second);
}

void WriteBaseline(benchmark::State& state) {
    const WriteInput& stInput = Input();
    std::pair<size_t, size_t> stWritten;
    for (auto _ : state) {
        stWritten = WriteBaselineRound(stInput);
        benchmark::DoNotOptimize(stWritten);
    }
    state.counters["bytes"] = static_cast<double>(stWritten.first);
    state.counters["documents"] = static_cast<double>(stWritten.second);
}

BENCHMARK(WritePlugin)->Name("1_write_device_lists/plugin")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(WriteBaseline)->Name("1_write_device_lists/baseline")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

}  // namespace TamberBench
