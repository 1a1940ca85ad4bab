// The runtime's inline guard and mutex members are part of the plug-in's exported interface:
// including their header here emits them (with default visibility) into the plug-in's code.
#include "tkv/TKV_Guard.h"
