/*
 * Decides whether the calling thread has a given role and aborts the process when a rule about
 * that role is broken. A thread has a role by really being that thread, which is asked of the
 * application object or the loop singletons, or through a per-thread bit mask that CStandIn
 * objects set and restore. The two expectation functions accept either way, while the failure text
 * names the real thread only.
 */
#include "foundation/ThreadCheck.h"

#include <QCoreApplication>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>

#include "corvel/MessageLoopForNotify.h"
#include "foundation/PluginLog.h"
#include "foundation/PluginWorkThread.h"
#include "foundation/Singleton.h"

namespace Tamber {
namespace ThreadCheck {

namespace {

const char* const kLogModule = "Tamber";

// Made while the statics are initialised, before any thread of ours exists.
const std::thread::id g_mainThread = std::this_thread::get_id();

// The threads this thread stands in for, one bit per EThread.
thread_local unsigned t_uStandIns = 0;

// kGui gives 1, kWork 2 and kNotify 4, so several roles fit in one mask.
unsigned Bit(EThread eThread) { return 1u << static_cast<unsigned>(eThread); }

bool IsGuiThread() {
    const QCoreApplication* pApp = QCoreApplication::instance();
    if (pApp != nullptr) {
        return QThread::currentThread() == pApp->thread();
    }
    return std::this_thread::get_id() == g_mainThread;
}

// The thread itself, stand-ins left out.
bool IsThread(EThread eThread) {
    switch (eThread) {
        case EThread::kGui:
            return IsGuiThread();
        case EThread::kWork:
            return Corvel::CSingleton<CPluginWorkThread>::Instance().IsCurrentThread();
        case EThread::kNotify:
            return Corvel::CSingleton<Corvel::CMessageLoopForNotify>::Instance().IsCurrentThread();
    }
    // Reached only by a value without a case; a new enumerator needs one here and in NameOf, and a
    // place in the list of NameOfCurrentThread.
    return false;
}

const char* NameOf(EThread eThread) {
    switch (eThread) {
        case EThread::kGui:
            return "the GUI thread";
        case EThread::kWork:
            return "the work thread";
        case EThread::kNotify:
            return "the notification loop";
    }
    return "?";
}

const char* NameOfCurrentThread() {
    for (const EThread eThread : {EThread::kGui, EThread::kWork, EThread::kNotify}) {
        if (IsThread(eThread)) {
            return NameOf(eThread);
        }
    }
    return "another thread";
}

[[noreturn]] void Fail(const char* pszRule, EThread eThread, const char* pszFunction) {
    std::ostringstream ossThread;
    ossThread << std::this_thread::get_id();
    char szText[1024];
    // A long function signature is cut to fit the buffer; the text stays terminated.
    std::snprintf(szText, sizeof(szText), "Thread rule broken: %s runs %s %s; called on %s (thread %s).", pszFunction,
                  pszRule, NameOf(eThread), NameOfCurrentThread(), ossThread.str().c_str());
    TAMBER_LOG_FATAL(kLogModule, "%s", szText);
    // Also where a failed test shows it, whatever the logger's output.
    std::fprintf(stderr, "%s\n", szText);
    // abort() need not flush open streams.
    std::fflush(stderr);
    std::abort();
}

}  // namespace

bool IsOn(EThread eThread) { return (t_uStandIns & Bit(eThread)) != 0 || IsThread(eThread); }

void ExpectOn(EThread eThread, const char* pszFunction) {
    if (!IsOn(eThread)) {
        Fail("on", eThread, pszFunction);
    }
}

void ExpectOff(EThread eThread, const char* pszFunction) {
    if (IsOn(eThread)) {
        Fail("off", eThread, pszFunction);
    }
}

// The old mask is saved before the body changes it. With kWork and then kNotify nested, the mask
// goes 0, 2, 6 and back to 2, 0, which needs destruction on the same thread in reverse order.
CStandIn::CStandIn(EThread eThread) : m_uPrevious(t_uStandIns) { t_uStandIns |= Bit(eThread); }

CStandIn::~CStandIn() { t_uStandIns = m_uPrevious; }

}  // namespace ThreadCheck
}  // namespace Tamber
