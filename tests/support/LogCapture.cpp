/*
 * Installs a callback in the logger singleton that appends lines to a vector, and answers queries
 * by scanning that vector. One mutex guards the vector, as logging and asking may happen on
 * different threads.
 */
#include "support/LogCapture.h"

#include "support/Wait.h"

namespace TamberTest {

CLogCapture::CLogCapture() {
    Corvel::CSingleton<Corvel::details::CLog>::Instance().SetCapture([this](const Line& line) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_vecLines.push_back(line);
    });
}

// The callback holds this object's address, so it must be taken out before the members go.
CLogCapture::~CLogCapture() { Corvel::CSingleton<Corvel::details::CLog>::Instance().ResetCapture(); }

std::vector<CLogCapture::Line> CLogCapture::Lines() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_vecLines;
}

void CLogCapture::Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_vecLines.clear();
}

size_t CLogCapture::Count(Level eLevel, const std::string& strModule, const std::string& strText) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    size_t nCount = 0;
    for (const Line& line : m_vecLines) {
        if (line.eLevel == eLevel && line.strModule == strModule && line.strText.find(strText) != std::string::npos) {
            ++nCount;
        }
    }
    return nCount;
}

// Takes no lock itself: Count() locks the mutex, which is not recursive, so locking here too would
// deadlock.
bool CLogCapture::Contains(Level eLevel, const std::string& strModule, const std::string& strText) const {
    return Count(eLevel, strModule, strText) > 0;
}

bool CLogCapture::WaitFor(Level eLevel, const std::string& strModule, const std::string& strText,
                          std::chrono::milliseconds timeout) const {
    // The mutex is free between polls, so other threads can add the awaited line.
    return WaitUntil([&] { return Contains(eLevel, strModule, strText); }, timeout);
}

}  // namespace TamberTest
