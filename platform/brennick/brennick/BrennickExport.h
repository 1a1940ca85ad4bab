#pragma once

// Symbols of the database import library are visible to the host program and the plug-in module.
#define BRENNICK_API __attribute__((visibility("default")))
