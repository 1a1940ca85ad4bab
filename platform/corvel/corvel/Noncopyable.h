#pragma once

namespace Corvel {

class CNoncopyable {
protected:
    CNoncopyable() = default;
    ~CNoncopyable() = default;

public:
    CNoncopyable(const CNoncopyable&) = delete;
    CNoncopyable& operator=(const CNoncopyable&) = delete;
};

// Marker base for objects that are used from one thread only.
class CNonThreadSafe {};

}  // namespace Corvel
