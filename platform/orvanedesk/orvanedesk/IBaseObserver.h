#pragma once

namespace orvanedesk {

// Empty base of the host's observer interfaces.
class IBaseObserver {
public:
    virtual ~IBaseObserver() {}
};

}  // namespace orvanedesk
