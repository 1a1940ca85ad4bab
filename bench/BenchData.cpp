/*
 * Builds the benchmarks' input from running indices. Both builders share the GUID helper and the
 * name pattern, so state i reports on the same camera as device i.
 */
#include "BenchData.h"

#include <cstdio>

#include "FakeServerPeer.h"
#include "logical/NetworkComm/protocol/DevUpdateState.h"

namespace TamberBench {

namespace {

// Adds the index to the last group of twelve hex digits: i = 10 ends in C04FC900000A. The text
// takes 36 characters plus the zero.
std::string Guid(size_t i) {
    char szGuid[40];
    std::snprintf(szGuid, sizeof(szGuid), "6F9619FF-8B86-D011-B42D-%012zX", 0xC04FC9000000u + i);
    return szGuid;
}

}  // namespace

std::vector<orvanedesk::AddDeviceParam> MakeDevices(size_t nDevices) {
    std::vector<orvanedesk::AddDeviceParam> vecDevices(nDevices);
    for (size_t i = 0; i < nDevices; ++i) {
        orvanedesk::AddDeviceParam& stDevice = vecDevices[i];
        stDevice.strGUID = Guid(i);
        stDevice.strName = "Camera " + std::to_string(i) + " east entrance";
        // The last number runs from 1 to 250, then the third moves on: device 507 gets
        // 192.168.2.8.
        stDevice.stLoginInfo.strAddress =
            "192.168." + std::to_string(i / 250 % 250) + "." + std::to_string(i % 250 + 1);
        stDevice.stLoginInfo.usPort = 8000;
        stDevice.stLoginInfo.strUserName = "admin";
        // Starting at 100000 keeps the number at six digits, so the passwords of the first 900,000
        // devices have equal length.
        stDevice.stLoginInfo.strPassword = "Cam-pass#" + std::to_string(100000 + i);
    }
    return vecDevices;
}

std::string MakeStatesPost(size_t nStates) {
    std::vector<Tamber::DevUpdateState> vecStates(nStates);
    for (size_t i = 0; i < nStates; ++i) {
        Tamber::DevUpdateState& stState = vecStates[i];
        stState.Name = "Camera " + std::to_string(i) + " east entrance";
        stState.Guid = Guid(i);
        stState.ID = static_cast<int32_t>(i);
        stState.UpdatePackageName = "IPC_FW_V5.7.3_build230915.pak";
        stState.Progress = static_cast<int32_t>(i % 101);
        stState.State = static_cast<int32_t>(i % 4);
        stState.Error = i % 10 == 0 ? 1003 : 0;
    }
    std::string strText = TamberTest::CFakeServerPeer::UpdateStatesPost(vecStates);
    while (!strText.empty() && strText.back() == '\0') {
        strText.pop_back();
    }
    return strText;
}

}  // namespace TamberBench
