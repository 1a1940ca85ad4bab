#pragma once

#include <QObject>
#include <string>

#include "corvel/Noncopyable.h"
#include "orvanedesk/IClientManagerPluginAPI.h"

namespace Tamber {

class CAbstractDBOperation;
class CGlobalTimer;
class CUpgradeServerManagerDelegate;

// The plug-in object the host loads (one at a time, made by the exported Qt entry point) and
// drives on its GUI thread: it takes the host's service objects, starts the engine behind the
// database check, hands out the host-facing objects and the reconnect timer, and stops it all.
// The interface base is written unqualified: the look-up answers the name as written here.
class CTamber : public QObject, public IClientManagerPluginAPI, public Corvel::CNonThreadSafe {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Tamber" FILE "Tamber.json")
    Q_INTERFACES(IClientManagerPluginAPI)

public:
    explicit CTamber(QObject* pParent = nullptr);
    // Releases nothing: the host calls DestroyManagerUI and Uninit first.
    ~CTamber() override;

    std::string GetPluginName() override;
    void SetHostInterface1(void* pHostInterface) override;
    void SetHostInterface2(orvanedesk::IClientConfigProvider* pHostInterface) override;
    void SetHostInterface3(void* pHostInterface) override;
    void SetHostInterface4(void* pHostInterface) override;
    void Reserved6(void* pReserved) override;
    // False, with nothing started, when the plug-in database fails its check.
    bool Init() override;
    void Uninit() override;
    orvanedesk::IBaseAbstractDeviceManager* GetDeviceManager() override;
    void* Reserved10() override;
    orvanedesk::IAbstractDBOperation* GetDBOperation() override;
    // The management page in its wrapper, and the reconnect timer, which makes its first pass
    // at once. The page goes to the host: DestroyManagerUI deletes the wrapper and the timer
    // only.
    void CreateManagerUI() override;
    void DestroyManagerUI() override;
    orvanedesk::IAbstractManagerUI* GetManagerUI() override;
    void* Reserved15(void* pReserved1, void* pReserved2) override;
    bool Reserved16(void* pReserved) override;

private:
    bool InitDatabase() const;

    void* m_pHostInterface1;
    orvanedesk::IClientConfigProvider* m_pHostInterface2;
    void* m_pHostInterface3;
    void* m_pHostInterface4;
    CUpgradeServerManagerDelegate* m_pUpgradeServerManagerDelegate;
    CAbstractDBOperation* m_pDBOperation;
    orvanedesk::IAbstractManagerUI* m_pManagerUI;
    CGlobalTimer* m_pGlobalTimer;
};

}  // namespace Tamber
