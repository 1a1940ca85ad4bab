/*
 * Gives the class its constructor and destructor, both with empty bodies.
 */
#include "corvel/MessageLoopWorkThread.h"

namespace Corvel {

CMessageLoopWorkThread::CMessageLoopWorkThread() {}

CMessageLoopWorkThread::~CMessageLoopWorkThread() {}

}  // namespace Corvel
