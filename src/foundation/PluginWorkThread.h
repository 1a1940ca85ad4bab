#pragma once

#include "corvel/MessageLoopWorkThread.h"

namespace Tamber {

// The plug-in's one work thread (a singleton): started by the plug-in's Init, stopped by its
// Uninit; runs the posted tasks one after another in posting order.
class CPluginWorkThread : public Corvel::CMessageLoopWorkThread {
public:
    CPluginWorkThread();
    ~CPluginWorkThread() override;
};

}  // namespace Tamber
