#pragma once

#include <atomic>

#include "corvel/CorvelExport.h"

namespace Corvel {

// A unit of work owned by the loop it is posted to; the loop deletes it after running it,
// or without running it when the loop stops first.
class CORVEL_API CTask {
public:
    virtual ~CTask();
    virtual void Run() = 0;
};

class CORVEL_API CCancelableTask : public CTask {
public:
    virtual void Cancel() = 0;
};

// Run again by its loop, after the loop's re-run interval, for as long as IsStillDelay()
// answers true; the derived Run() clears the flag with SetStillDelay(false) when done.
class CORVEL_API CDelayTask : public CTask {
public:
    CDelayTask();
    bool IsStillDelay() const;

protected:
    void SetStillDelay(bool bStillDelay);

private:
    std::atomic<bool> m_bStillDelay;
};

}  // namespace Corvel
