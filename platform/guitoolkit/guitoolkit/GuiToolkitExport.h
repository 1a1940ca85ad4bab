#pragma once

// Symbols of the widget toolkit are visible to the host program and the plug-in module.
#define GUITOOLKIT_API __attribute__((visibility("default")))
