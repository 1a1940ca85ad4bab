// A module that answers the host program's checks as the plug-in does (IID "Tamber", class
// "CTamber", the host's interface), built only for the host program's tests. It says on
// standard output what the host hands it, one line per call, and refuses to initialise, so
// that the run ends right after the hand-over.
#include <QObject>
#include <cstdio>
#include <string>

#include "orvanedesk/IClientManagerPluginAPI.h"

namespace StandIn {

class CTamber : public QObject, public IClientManagerPluginAPI {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Tamber")
    Q_INTERFACES(IClientManagerPluginAPI)

public:
    std::string GetPluginName() override { return "stand-in"; }
    void SetHostInterface1(void* pHostInterface) override { SayObject(1, pHostInterface); }
    void SetHostInterface2(orvanedesk::IClientConfigProvider* pHostInterface) override {
        if (pHostInterface == nullptr) {
            SayObject(2, nullptr);
            return;
        }
        const orvanedesk::IClientConfig* pConfig = pHostInterface->GetClientConfig();
        if (pConfig == nullptr) {
            Say("host object 2: no configuration");
            return;
        }
        Say("host object 2: port " + std::to_string(pConfig->GetLocalUpgradeServerPort()) + ", upgrade servers " +
            (pConfig->IsUpgradeServerEnabled() ? "on" : "off"));
    }
    void SetHostInterface3(void* pHostInterface) override { SayObject(3, pHostInterface); }
    void SetHostInterface4(void* pHostInterface) override { SayObject(4, pHostInterface); }
    void Reserved6(void*) override { Say("Reserved6"); }
    bool Init() override {
        Say("Init");
        return false;
    }
    void Uninit() override { Say("Uninit"); }
    orvanedesk::IBaseAbstractDeviceManager* GetDeviceManager() override { return nullptr; }
    void* Reserved10() override { return nullptr; }
    orvanedesk::IAbstractDBOperation* GetDBOperation() override { return nullptr; }
    void CreateManagerUI() override { Say("CreateManagerUI"); }
    void DestroyManagerUI() override { Say("DestroyManagerUI"); }
    orvanedesk::IAbstractManagerUI* GetManagerUI() override { return nullptr; }
    void* Reserved15(void*, void*) override { return nullptr; }
    bool Reserved16(void*) override { return false; }

private:
    static void Say(const std::string& strWhat) {
        std::printf("stand-in: %s\n", strWhat.c_str());
        std::fflush(stdout);
    }
    static void SayObject(int iObject, const void* pObject) {
        Say("host object " + std::to_string(iObject) + (pObject == nullptr ? ": null" : ": an object"));
    }
};

}  // namespace StandIn

#include "StandInPlugin.moc"
