/*
 * Takes the server's totals and the process's CPU time at construction and reports later readings
 * as differences, so other messages reaching that server meanwhile count too.
 */
#include "DeviceListRound.h"

#include <sys/resource.h>


namespace TamberBench {

CDeviceListRound::CDeviceListRound(const CLoopbackServer& server, size_t nDocuments)
    : m_server(server),
      m_nDocuments(nDocuments),
      m_nMessages(server.Messages()),
      m_nBytes(server.Bytes()),
      m_dCpuMs(ProcessCpuMs()) {}

// With 40 messages counted at the start and 20 documents expected, this waits for a total of 60.
bool CDeviceListRound::WaitForDocuments() const { return m_server.WaitForMessages(m_nMessages + m_nDocuments); }

size_t CDeviceListRound::Bytes() const { return m_server.Bytes() - m_nBytes; }

double CDeviceListRound::CpuMs() const { return ProcessCpuMs() - m_dCpuMs; }

double CDeviceListRound::ProcessCpuMs() {
    struct rusage stUsage;
    getrusage(RUSAGE_SELF, &stUsage);
    return static_cast<double>(stUsage.ru_utime.tv_sec + stUsage.ru_stime.tv_sec) * 1e3 +
           static_cast<double>(stUsage.ru_utime.tv_usec + stUsage.ru_stime.tv_usec) / 1e3;
}

}  // namespace TamberBench
