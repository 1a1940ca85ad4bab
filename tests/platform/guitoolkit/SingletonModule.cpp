// A module built like the plug-in (hidden symbols) that reports the singletons it sees.
#include "guitoolkit/WaitWatcher.h"

extern "C" __attribute__((visibility("default"))) void* GuiToolkitTestModuleWaitWatcher() {
    return OrvaneGUIToolkit::CUiSingleton<OrvaneGUIToolkit::CWaitWatcher>::Instance();
}
