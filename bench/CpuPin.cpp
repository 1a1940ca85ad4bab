/*
 * Chooses two CPUs from the allowed ones and pins threads to them. A scoped pin saves the thread's
 * mask first and puts it back in the destructor.
 */
#include "CpuPin.h"

#include <pthread.h>
#include <sched.h>
#include <cstring>
#include <vector>

namespace TamberBench {

namespace {

// The CPUs the process may run on, in order.
std::vector<int> AllowedCpus() {
    cpu_set_t stSet;
    CPU_ZERO(&stSet);
    std::vector<int> vecCpus;
    if (sched_getaffinity(0, sizeof(stSet), &stSet) == 0) {
        for (int i = 0; i < CPU_SETSIZE; ++i) {
            if (CPU_ISSET(i, &stSet)) {
                vecCpus.push_back(i);
            }
        }
    }
    return vecCpus;
}

// Read once, from the mask of the thread that asks first, so that call has to come before that
// thread is pinned.
const std::vector<int>& Cpus() {
    static const std::vector<int> s_vecCpus = AllowedCpus();
    return s_vecCpus;
}

}  // namespace

// With CPUs 0 to 7 allowed, this gives 6 and LoopCpu gives 7. An empty list gives -1, which
// PinForGood refuses.
int CCpuPin::ProducerCpu() { return Cpus().size() > 1 ? Cpus()[Cpus().size() - 2] : (Cpus().empty() ? -1 : Cpus()[0]); }

int CCpuPin::LoopCpu() { return Cpus().empty() ? -1 : Cpus().back(); }

bool CCpuPin::PinForGood(int iCpu) {
    if (iCpu < 0) {
        return false;
    }
    cpu_set_t stSet;
    CPU_ZERO(&stSet);
    CPU_SET(iCpu, &stSet);
    return pthread_setaffinity_np(pthread_self(), sizeof(stSet), &stSet) == 0;
}

CCpuPin::CCpuPin(int iCpu) {
    static_assert(sizeof(cpu_set_t) <= sizeof(m_abySaved), "room for a CPU set");
    cpu_set_t stSaved;
    if (iCpu >= 0 && pthread_getaffinity_np(pthread_self(), sizeof(stSaved), &stSaved) == 0) {
        std::memcpy(m_abySaved, &stSaved, sizeof(stSaved));
        // After a failed pin the flag stays false, and the destructor restores nothing.
        m_bPinned = PinForGood(iCpu);
    }
}

CCpuPin::~CCpuPin() {
    if (m_bPinned) {
        cpu_set_t stSaved;
        std::memcpy(&stSaved, m_abySaved, sizeof(stSaved));
        pthread_setaffinity_np(pthread_self(), sizeof(stSaved), &stSaved);
    }
}

}  // namespace TamberBench
