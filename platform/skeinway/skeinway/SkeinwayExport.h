#pragma once

// Symbols of the WebSocket transport library are visible to the host program and the plug-in.
#define SKEINWAY_API __attribute__((visibility("default")))
