#pragma once

// Symbols of the SQLite wrapper are visible to the host program and the plug-in module.
#define PELTRIX_API __attribute__((visibility("default")))
