/*
 * Adds nothing to the base; its whole behaviour is inherited.
 */
#include "foundation/PluginWorkThread.h"

namespace Tamber {

CPluginWorkThread::CPluginWorkThread() {}

CPluginWorkThread::~CPluginWorkThread() {}

}  // namespace Tamber
