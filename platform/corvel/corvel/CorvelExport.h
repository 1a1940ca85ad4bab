#pragma once

// Symbols of the core support library are visible to the host program and the plug-in module.
#define CORVEL_API __attribute__((visibility("default")))
