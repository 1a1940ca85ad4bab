// Benchmark 8: the host program's start to the first key agreed. Each round starts the
// reference upgrade server, then the host program headless with a fresh data folder and the
// server as its local upgrade server, and measures from the start of the host program until
// the server reports the key exchange answered with keys (its "keyExchanges" count; the
// program's own output is not read). Beside it, in the same run and interleaved with it, the
// Diffie-Hellman group generation alone, the start's largest part: one search on one thread,
// and the searches on every core that the plug-in runs.
#include <benchmark/benchmark.h>

#include <QJsonObject>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "ReferenceServer.h"
#include "logical/NetworkComm/protocol/DHGroupSearch.h"

extern char** environ;

namespace TamberBench {

namespace {

using Clock = std::chrono::steady_clock;

const int kKeyTimeoutSeconds = 30;
const int32_t kPrimeBits = 1024;

// A folder of its own under /tmp, removed with the object.
class CTempFolder {
public:
    CTempFolder() {
        char szTemplate[] = "/tmp/tamber-startup-XXXXXX";
        if (::mkdtemp(szTemplate) != nullptr) {
            m_strPath = szTemplate;
        }
    }
    ~CTempFolder() {
        std::error_code error;
        std::filesystem::remove_all(m_strPath, error);
    }
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;

    const std::string& Path() const { return m_strPath; }

private:
    std::string m_strPath;
};

// The host program, headless, its output into a file of the data folder; ended (SIGTERM, then
// SIGKILL after 10 s) and reaped with the object.
class CHostProgram {
public:
    CHostProgram(const std::string& strDataDir, uint16_t usPort) {
        const std::string strPort = std::to_string(usPort);
        const std::string strPicture = strDataDir + "/page.png";
        const std::string strOutput = strDataDir + "/host-output.txt";
        std::string aArgs[] = {TAMBER_HOST_PROGRAM, "--headless", "--port", strPort, "--data-dir", strDataDir,
                               "--picture",         strPicture,   "--after", "60000"};
        char* apszArgs[sizeof(aArgs) / sizeof(aArgs[0]) + 1];
        for (size_t i = 0; i < sizeof(aArgs) / sizeof(aArgs[0]); ++i) {
            apszArgs[i] = &aArgs[i][0];
        }
        apszArgs[sizeof(aArgs) / sizeof(aArgs[0])] = nullptr;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, strOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        if (posix_spawn(&m_pid, apszArgs[0], &actions, nullptr, apszArgs, environ) != 0) {
            m_pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    ~CHostProgram() {
        if (m_pid <= 0) {
            return;
        }
        kill(m_pid, SIGTERM);
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
        int iStatus = 0;
        while (waitpid(m_pid, &iStatus, WNOHANG) == 0) {
            if (Clock::now() > deadline) {
                kill(m_pid, SIGKILL);
                waitpid(m_pid, &iStatus, 0);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    CHostProgram(const CHostProgram&) = delete;
    CHostProgram& operator=(const CHostProgram&) = delete;

    bool IsStarted() const { return m_pid > 0; }

private:
    pid_t m_pid = -1;
};

double Seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

void HostToKey(benchmark::State& state) {
    for (auto _ : state) {
        TamberTest::CReferenceServer server;
        const CTempFolder folder;
        if (folder.Path().empty() || !server.Start()) {
            state.SkipWithError("no reference server or no data folder");
            break;
        }
        const Clock::time_point start = Clock::now();
        const CHostProgram host(folder.Path(), server.GetPort());
        const bool bAgreed = host.IsStarted() && server.WaitCounts(QJsonObject{{"keyExchanges", 1}}, kKeyTimeoutSeconds);
        const Clock::duration elapsed = Clock::now() - start;
        if (!bAgreed) {
            state.SkipWithError("no key agreed");
            break;
        }
        state.SetIterationTime(Seconds(elapsed));
    }
}

void GroupOn(benchmark::State& state, unsigned uSearches) {
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        const Tamber::details::CDHGroupSearch::Result stResult =
            Tamber::details::CDHGroupSearch::Run(kPrimeBits, uSearches);
        const Clock::duration elapsed = Clock::now() - start;
        if (!stResult.pGroup) {
            state.SkipWithError("no group");
            break;
        }
        state.SetIterationTime(Seconds(elapsed));
    }
    state.counters["threads"] = static_cast<double>(uSearches);
}

void GroupOneThread(benchmark::State& state) { GroupOn(state, 1); }

void GroupAllThreads(benchmark::State& state) { GroupOn(state, Tamber::details::CDHGroupSearch::DefaultSearches()); }

// One round per repetition; scripts/bench.sh asks for 20, interleaved at random.
BENCHMARK(HostToKey)->Name("8_startup/host_to_key")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(GroupOneThread)->Name("8_startup/group_one_thread")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(GroupAllThreads)->Name("8_startup/group_all_threads")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace TamberBench

int main(int argc, char** argv) {
    // The host program runs headless.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
