#pragma once

// Symbols of the runtime library itself.
#define TKV_API __attribute__((visibility("default")))

// Inline members that every module including them emits and exports, as the runtime's
// loader expects of its users (the plug-in module lists them among its exports).
#define TKV_EXPORTED_INLINE __attribute__((visibility("default"), used)) inline
