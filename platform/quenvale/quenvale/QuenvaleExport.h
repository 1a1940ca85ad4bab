#pragma once

// Symbols of the client-services library are visible to the host program and the plug-in module.
#define QUENVALE_API __attribute__((visibility("default")))
