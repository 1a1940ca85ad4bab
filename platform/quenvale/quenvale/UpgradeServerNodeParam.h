#pragma once

namespace Quenvale {

// How a list model of upgrade servers follows the servers.
struct UpgradeServerNodeParam {
    // True: each row also follows its server's own notifications (link state, name, address).
    // False: the rows follow only the additions and deletions of the list and keep the values
    // read when the row came.
    bool bObserveServerState = false;
};

}  // namespace Quenvale
