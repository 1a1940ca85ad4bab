#pragma once

#include <QtPlugin>
#include <string>

#include "orvanedesk/IAbstractDBOperation.h"
#include "orvanedesk/IAbstractManagerUI.h"
#include "orvanedesk/IBaseAbstractDeviceManager.h"
#include "orvanedesk/IClientConfig.h"

namespace orvanedesk {

// The interface through which the host drives a device-manager plug-in. The host hands over its
// service objects, then calls Init; Uninit before it destroys the plug-in.
class IClientManagerPluginAPI {
public:
    virtual ~IClientManagerPluginAPI() {}

    virtual std::string GetPluginName() = 0;
    virtual void SetHostInterface1(void* pHostInterface) = 0;
    // The object that yields the host's configuration.
    virtual void SetHostInterface2(IClientConfigProvider* pHostInterface) = 0;
    virtual void SetHostInterface3(void* pHostInterface) = 0;
    virtual void SetHostInterface4(void* pHostInterface) = 0;
    virtual void Reserved6(void* pReserved) = 0;
    virtual bool Init() = 0;
    virtual void Uninit() = 0;
    virtual IBaseAbstractDeviceManager* GetDeviceManager() = 0;
    virtual void* Reserved10() = 0;
    virtual IAbstractDBOperation* GetDBOperation() = 0;
    virtual void CreateManagerUI() = 0;
    virtual void DestroyManagerUI() = 0;
    virtual IAbstractManagerUI* GetManagerUI() = 0;
    virtual void* Reserved15(void* pReserved1, void* pReserved2) = 0;
    virtual bool Reserved16(void* pReserved) = 0;
};

}  // namespace orvanedesk

// Plug-ins name the interface unqualified (as a base and in Q_INTERFACES), so that their look-up
// answers "IClientManagerPluginAPI" as well as the interface id.
using orvanedesk::IClientManagerPluginAPI;
Q_DECLARE_INTERFACE(IClientManagerPluginAPI, "com.orvanedesk.IClientManagerPluginAPI/1.1.3")
