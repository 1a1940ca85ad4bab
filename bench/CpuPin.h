#pragma once

namespace TamberBench {

// Keeps the calling thread on one CPU while it lives, and lets it go again afterwards. The
// notification benchmarks put the event's producer and the loop thread on the same two CPUs
// for the plug-in and for the baseline, so that both wake a loop thread on the same core
// (where a thread is woken costs more than the hand-off itself).
class CCpuPin {
public:
    // The two CPUs used: the last two that the process may run on (the same one twice on a
    // single-CPU machine).
    static int ProducerCpu();
    static int LoopCpu();

    explicit CCpuPin(int iCpu);
    ~CCpuPin();
    CCpuPin(const CCpuPin&) = delete;
    CCpuPin& operator=(const CCpuPin&) = delete;

    // Pins the calling thread for good (for loop threads that the benchmark does not own).
    static bool PinForGood(int iCpu);

private:
    bool m_bPinned = false;
    unsigned char m_abySaved[128];  // the thread's CPU set before
};

}  // namespace TamberBench
