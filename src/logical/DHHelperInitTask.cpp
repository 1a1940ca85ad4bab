/*
 * Generates the group through InitDHHelper when the task runs; the task itself holds no state.
 */
#include "logical/DHHelperInitTask.h"

#include "logical/NetworkComm/protocol/DHAlgorithm.h"

namespace Tamber {
namespace details {

CDHHelperInitTask::CDHHelperInitTask() {}

CDHHelperInitTask::~CDHHelperInitTask() {}

void CDHHelperInitTask::Run() { InitDHHelper(); }

}  // namespace details
}  // namespace Tamber
