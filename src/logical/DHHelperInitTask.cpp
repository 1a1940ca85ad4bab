/*
 * Wraps the call of InitDHHelper in a task, so that it can be run on the work thread.
 */
#include "logical/DHHelperInitTask.h"

#include "foundation/ThreadCheck.h"
#include "logical/NetworkComm/protocol/DHAlgorithm.h"

namespace Tamber {
namespace details {

CDHHelperInitTask::CDHHelperInitTask() {}

CDHHelperInitTask::~CDHHelperInitTask() {}

void CDHHelperInitTask::Run() {
    TAMBER_DCHECK_ON_WORK_THREAD();
    InitDHHelper();
}

}  // namespace details
}  // namespace Tamber
