#pragma once

#include <cstdint>

#include "corvel/Task.h"

namespace Tamber {
namespace details {

// Destroys the transport handle of a connection that the server closed, on the work thread:
// the transport's callback, which reported the close, must not destroy it itself.
class CDestroyWebSocketClientHandleTask : public Corvel::CTask {
public:
    explicit CDestroyWebSocketClientHandleTask(int32_t iClientHandle);
    // A task that its loop drops unrun (the work thread stopped first) still destroys the
    // handle, so that the transport does not keep it for the rest of the process.
    ~CDestroyWebSocketClientHandleTask() override;

    void Run() override;

private:
    int32_t m_iClientHandle;
};

}  // namespace details
}  // namespace Tamber
