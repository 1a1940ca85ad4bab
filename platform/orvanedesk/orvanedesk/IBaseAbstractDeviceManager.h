#pragma once

#include <cstdint>
#include <string>

namespace orvanedesk {

// What every device manager of a plug-in answers. The host never deletes a manager through
// this base, so it has no virtual destructor.
class IBaseAbstractDeviceManager {
public:
    // The host's device-type code of the devices this manager keeps.
    virtual int32_t GetDeviceType() = 0;
    virtual std::string GetPluginName() = 0;

protected:
    ~IBaseAbstractDeviceManager() = default;
};

}  // namespace orvanedesk
