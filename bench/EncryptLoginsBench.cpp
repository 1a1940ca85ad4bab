// Benchmark 3: encrypting the logins of 10,000 devices as AddDevices does (a fresh data key
// under the share key, then every user name and password under the data key, as base64 in
// place in the list's copy, which AddDevices makes for each request's records anyway and which
// is made here before each round, outside it), against the same 20,001 AES-128-ECB encryptions with libcrypto at its best
// (one fetched cipher, one context re-keyed per text) and their base64.
#include <benchmark/benchmark.h>

#include "BenchContext.h"
#include "EvpLoginEncryptor.h"
#include "foundation/ScopedRefPtr.h"
#include "foundation/ThreadCheck.h"
#include "logical/UpgradeServer.h"

namespace TamberBench {

namespace {

// One round of each side, a function of its own so that a profiler can count it alone.
[[gnu::noinline]] size_t EncryptPluginRound(Tamber::CUpgradeServer& server,
                                            std::vector<orvanedesk::AddDeviceParam>& vecDevices) {
    const std::string strDataKey = server.GenerateDataKey();
    server.EncryptLogins(vecDevices);
    size_t nEncrypted = strDataKey.empty() ? 0 : 1;
    for (const orvanedesk::AddDeviceParam& stDevice : vecDevices) {
        nEncrypted += (stDevice.stLoginInfo.strUserName.empty() ? 0 : 1) + (stDevice.stLoginInfo.strPassword.empty() ? 0 : 1);
    }
    return nEncrypted;
}

[[gnu::noinline]] size_t EncryptBaselineRound(CEvpLoginEncryptor& encryptor,
                                              const std::vector<orvanedesk::AddDeviceParam>& vecDevices) {
    const unsigned char abyShareKey[16] = {7, 1, 4, 2};
    const CEvpLoginEncryptor::Result stResult = encryptor.Encrypt(abyShareKey, vecDevices);
    size_t nEncrypted = stResult.strDataKey.empty() ? 0 : 1;
    for (const std::string& strLogin : stResult.vecLogins) {
        nEncrypted += strLogin.empty() ? 0 : 1;
    }
    return nEncrypted;
}

void EncryptPlugin(benchmark::State& state) {
    // A server of its own, never connected: its data key and cipher belong to this thread,
    // which stands in for the work thread.
    const Tamber::ThreadCheck::CStandIn workStandIn(Tamber::ThreadCheck::EThread::kWork);
    orvanedesk::ServerInfo stInfo;
    stInfo.strAddress = "127.0.0.1";
    stInfo.usPort = 9;
    const Corvel::CScopedRefPtr<Tamber::CUpgradeServer> pServer(
        new Tamber::CUpgradeServer("ENCRYPT-BENCH", "encrypt bench", stInfo, false, true));
    const std::vector<orvanedesk::AddDeviceParam>& vecDevices = CBenchContext::Instance().Devices();
    std::vector<orvanedesk::AddDeviceParam> vecWork;
    size_t nEncrypted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh copy, as AddDevices makes: no text keeps the room of the last round's result.
        vecWork = std::vector<orvanedesk::AddDeviceParam>(vecDevices);
        state.ResumeTiming();
        nEncrypted = EncryptPluginRound(*pServer, vecWork);
        benchmark::DoNotOptimize(nEncrypted);
    }
    state.counters["encryptions"] = static_cast<double>(nEncrypted);
}

void EncryptBaseline(benchmark::State& state) {
    const std::vector<orvanedesk::AddDeviceParam>& vecDevices = CBenchContext::Instance().Devices();
    // Made once, as each server makes its AES object once.
    CEvpLoginEncryptor encryptor;
    size_t nEncrypted = 0;
    for (auto _ : state) {
        nEncrypted = EncryptBaselineRound(encryptor, vecDevices);
        benchmark::DoNotOptimize(nEncrypted);
    }
    state.counters["encryptions"] = static_cast<double>(nEncrypted);
}

BENCHMARK(EncryptPlugin)->Name("3_encrypt_logins/plugin")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(EncryptBaseline)->Name("3_encrypt_logins/baseline")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

}  // namespace TamberBench
