#pragma once

namespace Quenvale {

// What a right check shows the user when the right is missing.
enum ShowNoPrivilegeWay {
    // Nothing: the caller only greys its controls out.
    NoPrivilegeSilent = 0,
    // A notice that the user lacks the right.
    NoPrivilegeNotify = 1,
};

}  // namespace Quenvale
