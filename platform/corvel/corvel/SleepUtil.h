#pragma once

#include "corvel/CorvelExport.h"

namespace Corvel {
namespace SleepUtil {

// Sleeps the calling thread. Tests may speed every such sleep up by a divisor
// (1 = real time); the waiting code keeps its real constants.
CORVEL_API void SleepMs(int iMilliseconds);
CORVEL_API void SetSpeedUp(int iDivisor);
CORVEL_API int GetSpeedUp();

}  // namespace SleepUtil
}  // namespace Corvel
