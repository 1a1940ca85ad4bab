#pragma once

#include <cstddef>

#include "BenchData.h"
#include "LoopbackServer.h"

namespace TamberBench {

// One sending of a device list (10,000 devices unless told otherwise) to the loopback server,
// from its start (the object's construction) until their documents have arrived: what arrived,
// and the CPU time that every thread of the process spent meanwhile.
class CDeviceListRound {
public:
    explicit CDeviceListRound(const CLoopbackServer& server, size_t nDocuments = kDeviceListDocuments);

    // Waits until the round's documents have arrived; false after 30 s.
    bool WaitForDocuments() const;
    // The bytes received since the start.
    size_t Bytes() const;
    // The process's CPU time since the start, in milliseconds.
    double CpuMs() const;

private:
    static double ProcessCpuMs();

    const CLoopbackServer& m_server;
    const size_t m_nDocuments;
    const size_t m_nMessages;
    const size_t m_nBytes;
    const double m_dCpuMs;
};

}  // namespace TamberBench
