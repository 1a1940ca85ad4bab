#pragma once

// The rights a user of the host can hold.
namespace UserPermission {

enum Type {
    // Adding, modifying and removing upgrade servers.
    UpgradeServerManage = 313,
};

}  // namespace UserPermission
