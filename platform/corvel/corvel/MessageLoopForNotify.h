#pragma once

#include "corvel/MessageLoopBase.h"
#include "corvel/Singleton.h"

namespace Corvel {

// The host's notification loop. The host (the host program, or a test harness) runs it:
// Start() before the plug-in is initialised, Stop() after it is un-initialised.
class CORVEL_API CMessageLoopForNotify : public CMessageLoopBase {
public:
    CMessageLoopForNotify();
    ~CMessageLoopForNotify() override;
};

template <>
CORVEL_API CMessageLoopForNotify& CSingleton<CMessageLoopForNotify>::Instance();

}  // namespace Corvel
