// One start of the plug-in's engine in a process of its own, for the persistence tests:
//   engine_store_tool [add:NAME:ADDRESS:PORT | delete-auto]...
// loads the servers from the database in CORVEL_EXE_DIR, applies the commands, prints one line
// "GUID|Name|Address|Port|AutoAdded" per server and stops.
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "TestDatabase.h"
#include "corvel/MessageLoopForNotify.h"
#include "foundation/PluginContext.h"
#include "foundation/Singleton.h"
#include "logical/UpgradeServerManager.h"

int main(int argc, char** argv) {
    ::setenv("CORVEL_LOG_OFF", "1", 0);
    Corvel::CMessageLoopForNotify& notifyLoop = Corvel::CSingleton<Corvel::CMessageLoopForNotify>::Instance();
    notifyLoop.Start();
    std::string strReason;
    // The database check comes before the manager is initialised; if it fails, the process ends
    // with status 1, which the calling test sees as a failed run.
    if (!TamberTest::CheckPluginDatabase(&strReason)) {
        std::fprintf(stderr, "database check failed: %s\n", strReason.c_str());
        return 1;
    }
    TamberTest::CFakeClientConfig config;
    Tamber::CPluginContext& context = Corvel::CSingleton<Tamber::CPluginContext>::Instance();
    // The context is given only the address of this local object, so config has to stay alive
    // until the context is cleared at the end.
    context.SetHostInterface2(&config);
    Tamber::CUpgradeServerManager& manager = Corvel::CSingleton<Tamber::CUpgradeServerManager>::Instance();
    manager.Init();

    for (int i = 1; i < argc; ++i) {
        const std::string strCommand = argv[i];
        std::vector<Tamber::CUpgradeServerManager::ServerRef> vecServers;
        // The list is fetched anew for each command, so delete-auto also sees servers that earlier
        // commands added or removed.
        manager.GetAllUpgradeServers(vecServers);
        if (strCommand == "delete-auto") {
            for (const auto& pServer : vecServers) {
                if (pServer->IsAutoAdded()) {
                    manager.DeleteUpgradeServer(pServer->GetGUID());
                }
            }
        } else if (strCommand.rfind("add:", 0) == 0) {
            std::vector<std::string> vecParts;
            std::stringstream stream(strCommand.substr(4));
            for (std::string strPart; std::getline(stream, strPart, ':');) {
                vecParts.push_back(strPart);
            }
            orvanedesk::ServerInfo stInfo;
            stInfo.strAddress = vecParts.at(1);
            stInfo.usPort = static_cast<uint16_t>(std::stoi(vecParts.at(2)));
            // The final false marks the server as not automatically added: it is printed with 0
            // and a later delete-auto leaves it alone.
            if (!manager.AddUpgradeServer(vecParts.at(0), stInfo, false)) {
                std::fprintf(stderr, "add failed\n");
                return 1;
            }
        }
    }

    std::vector<Tamber::CUpgradeServerManager::ServerRef> vecServers;
    manager.GetAllUpgradeServers(vecServers);
    for (const auto& pServer : vecServers) {
        std::printf("%s|%s|%s|%u|%d\n", pServer->GetGUID().c_str(), pServer->GetName().c_str(),
                    pServer->GetAddress().c_str(), static_cast<unsigned>(pServer->GetPort()), pServer->IsAutoAdded() ? 1 : 0);
    }
    // The references held here are dropped before the manager shuts down. The shutdown then runs
    // in the reverse order of the start: manager, context, notify loop.
    vecServers.clear();
    manager.Uninit();
    context.Clear();
    notifyLoop.Stop();
    return 0;
}
