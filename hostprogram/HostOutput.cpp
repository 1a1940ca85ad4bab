/*
 * Both printing functions go through Print, which takes one mutex for the two streams, so lines
 * from different threads do not mix, and flushes after each line.
 */
#include "HostOutput.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex& OutputMutex() {
    static std::mutex s_mutex;
    return s_mutex;
}

void Print(FILE* pFile, const QString& strLine) {
    // Converted before the lock is taken, to hold it only for the output.
    const QByteArray strText = strLine.toLocal8Bit();
    std::lock_guard<std::mutex> lock(OutputMutex());
    std::fprintf(pFile, "%s\n", strText.constData());
    std::fflush(pFile);
}

}  // namespace

void HostPrint(const QString& strLine) { Print(stdout, strLine); }

void HostPrintError(const QString& strLine) { Print(stderr, strLine); }
