#pragma once

#include <cstdint>

#include "corvel/Error.h"

namespace Quenvale {

// The last errors that CPublicClientController::GetErrorInfo has a text of its own for: those
// the upgrade-server plug-ins set (module kModulePlugin) and those of the WebSocket transport
// (module kModuleTransport, whose other codes are shown by their number).
inline constexpr int32_t kModulePlugin = 0;
inline constexpr int32_t kModuleTransport = 17;

inline constexpr Corvel::Error::ErrorCode kErrorDeletedOrOpen = {kModulePlugin, 2};
inline constexpr Corvel::Error::ErrorCode kErrorNoSuchGuid = {kModulePlugin, 103};
inline constexpr Corvel::Error::ErrorCode kErrorEndpointTaken = {kModulePlugin, 108};
inline constexpr Corvel::Error::ErrorCode kErrorServerLimit = {kModulePlugin, 118};
inline constexpr Corvel::Error::ErrorCode kErrorDisabled = {kModulePlugin, 123};
inline constexpr Corvel::Error::ErrorCode kErrorDatabaseWrite = {kModulePlugin, 130};
inline constexpr Corvel::Error::ErrorCode kErrorNotConnected = {kModuleTransport, 7};

}  // namespace Quenvale
