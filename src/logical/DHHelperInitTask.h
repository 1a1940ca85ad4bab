#pragma once

#include "corvel/Task.h"

namespace Tamber {
namespace details {

// The one-time generation of the shared Diffie-Hellman group, on the work thread before any
// key request.
class CDHHelperInitTask : public Corvel::CTask {
public:
    CDHHelperInitTask();
    ~CDHHelperInitTask() override;

    void Run() override;
};

}  // namespace details
}  // namespace Tamber
