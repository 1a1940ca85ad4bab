#pragma once

// Checks of the thread rules that the headers state ("work thread", "notification loop", "GUI
// thread only"), at the top of the functions those rules are about:
//
//   void CUpgradeServer::AddDevices(...) {
//       TAMBER_DCHECK_ON_WORK_THREAD();
//
// The macros are compiled in only when TAMBER_THREAD_CHECKS is 1 (the build turns it on in
// Debug and in the sanitizer builds), so the other builds pay nothing. A check that fails writes
// one Fatal line (module "Tamber") naming the rule, the function and the calling thread, the
// same text to standard error, and aborts: a test that breaks a rule fails.
//
// The threads:
// - the work thread: the thread of the CPluginWorkThread singleton's loop;
// - the notification loop: the thread of the CMessageLoopForNotify singleton's loop;
// - the GUI thread: the thread of the QCoreApplication while one exists; while none exists, the
//   thread that initialised this code's statics, which is a program's main thread (and the
//   loading thread of a module loaded later). So in the tests without an application the
//   test's main thread plays the GUI thread, as it drives the engine there.

#ifndef TAMBER_THREAD_CHECKS
#define TAMBER_THREAD_CHECKS 0
#endif

namespace Tamber {
namespace ThreadCheck {

enum class EThread { kGui, kWork, kNotify };

// True on that thread, or on a thread that stands in for it (CStandIn).
bool IsOn(EThread eThread);

// Abort as described above unless the calling thread is eThread (ExpectOn) or is not (ExpectOff).
// pszFunction names the function whose rule it is.
void ExpectOn(EThread eThread, const char* pszFunction);
void ExpectOff(EThread eThread, const char* pszFunction);

// Tests only: for its lifetime the calling thread counts as eThread as well (it still counts as
// its own thread), so that a unit test of one function of that thread can call it directly.
// Other threads are not affected; scopes nest, and each restores what it found.
class CStandIn {
public:
    explicit CStandIn(EThread eThread);
    ~CStandIn();
    CStandIn(const CStandIn&) = delete;
    CStandIn& operator=(const CStandIn&) = delete;

private:
    const unsigned m_uPrevious;
};

}  // namespace ThreadCheck
}  // namespace Tamber

#if TAMBER_THREAD_CHECKS
#define TAMBER_DCHECK_THREAD_(expect, thread) \
    ::Tamber::ThreadCheck::expect(::Tamber::ThreadCheck::EThread::thread, __PRETTY_FUNCTION__)
#else
#define TAMBER_DCHECK_THREAD_(expect, thread) static_cast<void>(0)
#endif

#define TAMBER_DCHECK_ON_GUI_THREAD() TAMBER_DCHECK_THREAD_(ExpectOn, kGui)
#define TAMBER_DCHECK_OFF_GUI_THREAD() TAMBER_DCHECK_THREAD_(ExpectOff, kGui)
#define TAMBER_DCHECK_ON_WORK_THREAD() TAMBER_DCHECK_THREAD_(ExpectOn, kWork)
#define TAMBER_DCHECK_ON_NOTIFY_LOOP() TAMBER_DCHECK_THREAD_(ExpectOn, kNotify)
