#pragma once

#include "corvel/MessageLoopBase.h"

namespace Corvel {

// A work thread with a message loop; not running until Start().
class CORVEL_API CMessageLoopWorkThread : public CMessageLoopBase {
public:
    CMessageLoopWorkThread();
    ~CMessageLoopWorkThread() override;
};

}  // namespace Corvel
