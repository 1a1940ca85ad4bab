#pragma once

#include <cstdint>

namespace orvanedesk {

// What a device manager tells the host about itself, by value.
struct DeviceManagerFlags {
    int32_t iFlags = 0;
};

}  // namespace orvanedesk
