#pragma once

namespace OrvaneGUIToolkit {

// The host's process-wide user-interface objects, such as the busy-run watcher
// (CUiSingleton<CWaitWatcher>) and the information notices
// (CUiSingleton<Quenvale::CInformationMgr>); they belong to the GUI thread and are created
// there on the first call.
//
// Only declared here, as CObjectSingleton is, and for the same reason: each Instance() is an
// explicit specialisation defined once, out of line, in the library that owns the type. This
// library defines the one for CWaitWatcher (declared in WaitWatcher.h); the client-services
// library defines those for its own types, such as Quenvale::CInformationMgr, and declares
// them in their headers. The object lives until the process ends.
template <class T>
class CUiSingleton {
public:
    static T* Instance();
};

}  // namespace OrvaneGUIToolkit
