#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ConnectedServer.h"
#include "LoopbackServer.h"
#include "orvanedesk/AddDeviceParam.h"

namespace TamberBench {

// What several benchmarks use, made on first use (after the environment is up) and released
// by main before the environment goes: the loopback server, the device list, and servers of
// the plug-in connected to the loopback server.
class CBenchContext {
public:
    static CBenchContext& Instance();
    static void Release();

    CLoopbackServer& Server() { return m_server; }
    const std::vector<orvanedesk::AddDeviceParam>& Devices() const { return m_vecDevices; }
    // The connected server of that GUID, connected on the first call (the first of all also
    // makes the shared Diffie-Hellman group); null when it could not agree a key.
    CConnectedServer* Connected(const std::string& strGUID);

private:
    CBenchContext();

    CLoopbackServer m_server;
    std::vector<orvanedesk::AddDeviceParam> m_vecDevices;
    // Destroyed before the server: their connections end first.
    std::map<std::string, std::unique_ptr<CConnectedServer>> m_mapConnected;
};

}  // namespace TamberBench
