#pragma once

#include <string>

#include "corvel/CorvelExport.h"

namespace Corvel {
namespace FileUtil {

// Environment variable that overrides the executable's directory, so that each test
// process and the host program can keep its data in a folder of its own.
constexpr const char* kExeDirEnv = "CORVEL_EXE_DIR";

// The executable's directory, UTF-8, ending in '/'.
CORVEL_API std::string GetCurExeDirUtf8();

}  // namespace FileUtil
}  // namespace Corvel
