#pragma once

#include "corvel/Error.h"

namespace Tamber {

// The last errors that the servers and their manager set before a false or null result; the
// host turns each into its own text. The values are the host's and must stay as they are.

// The server was deleted, or Connect found its connection already open: the host does not
// tell the two apart.
inline constexpr Corvel::Error::ErrorCode kErrorDeletedOrOpen = {0, 2};
// No server has that GUID.
inline constexpr Corvel::Error::ErrorCode kErrorNoSuchGuid = {0, 103};
// Another server already has this address and port.
inline constexpr Corvel::Error::ErrorCode kErrorEndpointTaken = {0, 108};
// The manager holds as many servers as it may.
inline constexpr Corvel::Error::ErrorCode kErrorServerLimit = {0, 118};
// The host's upgrade-server switch is off, so the server does not connect.
inline constexpr Corvel::Error::ErrorCode kErrorDisabled = {0, 123};
// An add or a modify whose row could not be written: the change is not made, so that the
// running plug-in and the file agree.
inline constexpr Corvel::Error::ErrorCode kErrorDatabaseWrite = {0, 130};

}  // namespace Tamber
