#include "corvel/MessageLoopForNotify.h"

#include <cstdlib>

namespace Corvel {

CMessageLoopForNotify::CMessageLoopForNotify() {}

CMessageLoopForNotify::~CMessageLoopForNotify() {}

template <>
CMessageLoopForNotify& CSingleton<CMessageLoopForNotify>::Instance() {
    // Never deleted, so that a late post during the process's exit finds a stopped loop (which
    // deletes the task) rather than a destroyed one; the thread is stopped at exit.
    static CMessageLoopForNotify* const s_pLoop = [] {
        CMessageLoopForNotify* pLoop = new CMessageLoopForNotify;
        std::atexit([] { CSingleton<CMessageLoopForNotify>::Instance().Stop(); });
        return pLoop;
    }();
    return *s_pLoop;
}

}  // namespace Corvel
