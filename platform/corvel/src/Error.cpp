/*
 * Keeps the last error in a thread-local variable, so threads never overwrite each other's.
 */
#include "corvel/Error.h"

namespace Corvel {
namespace Error {

namespace {
thread_local ErrorCode t_stLastError;
}

void SetLastError(const ErrorCode& stError) { t_stLastError = stError; }

ErrorCode GetLastError() { return t_stLastError; }

}  // namespace Error
}  // namespace Corvel
