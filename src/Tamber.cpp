#include "Tamber.h"

#include <QApplication>
#include <QByteArray>
#include <new>

#include "AbstractManagerUI.h"

#include "foundation/PluginContext.h"
#include "foundation/PluginLog.h"
#include "foundation/PluginWorkThread.h"
#include "foundation/Singleton.h"
#include "host/AbstractDBOperation.h"
#include "host/DBCheckImpl.h"
#include "host/GlobalTimer.h"
#include "host/UpgradeServerManagerDelegate.h"
#include "logical/UpgradeServerManager.h"
#include "quenvale/DBCheckOperation.h"
#include "ui/UpgradeServerMgrFrame.h"

namespace Tamber {

namespace {

CPluginContext& PluginContext() { return Corvel::CSingleton<CPluginContext>::Instance(); }

}  // namespace

// The null pointers matter: the getters can be called before Init, and deleting a member that was
// not yet made does nothing.
CTamber::CTamber(QObject* pParent)
    : QObject(pParent),
      m_pHostInterface1(nullptr),
      m_pHostInterface2(nullptr),
      m_pHostInterface3(nullptr),
      m_pHostInterface4(nullptr),
      m_pUpgradeServerManagerDelegate(nullptr),
      m_pDBOperation(nullptr),
      m_pManagerUI(nullptr),
      m_pGlobalTimer(nullptr) {}

// Frees nothing itself; Uninit and DestroyManagerUI must have run before the object goes.
CTamber::~CTamber() {}

std::string CTamber::GetPluginName() { return "Tamber"; }

void CTamber::SetHostInterface1(void* pHostInterface) {
    m_pHostInterface1 = pHostInterface;
    PluginContext().SetHostInterface1(pHostInterface);
}

void CTamber::SetHostInterface2(orvanedesk::IClientConfigProvider* pHostInterface) {
    m_pHostInterface2 = pHostInterface;
    PluginContext().SetHostInterface2(pHostInterface);
}

void CTamber::SetHostInterface3(void* pHostInterface) {
    m_pHostInterface3 = pHostInterface;
    PluginContext().SetHostInterface3(pHostInterface);
}

void CTamber::SetHostInterface4(void* pHostInterface) {
    m_pHostInterface4 = pHostInterface;
    PluginContext().SetHostInterface4(pHostInterface);
}

void CTamber::Reserved6(void*) {}

bool CTamber::Init() {
    // The database check comes first, so on failure neither the thread nor the manager has been
    // started and the getters still return null.
    if (!InitDatabase()) {
        return false;
    }
    Corvel::CSingleton<CPluginWorkThread>::Instance().Start();
    Corvel::CSingleton<CUpgradeServerManager>::Instance().Init();
    // A second Init without Uninit between would overwrite these pointers and lose the first
    // objects.
    m_pUpgradeServerManagerDelegate = new CUpgradeServerManagerDelegate();
    m_pDBOperation = new CAbstractDBOperation();
    return true;
}

void CTamber::Uninit() {
    delete m_pUpgradeServerManagerDelegate;
    m_pUpgradeServerManagerDelegate = nullptr;
    delete m_pDBOperation;
    m_pDBOperation = nullptr;
    // Stopping joins the work thread, which a device list waiting for a key agreement holds.
    Corvel::CSingleton<CUpgradeServerManager>::Instance().EndKeyWaits();
    Corvel::CSingleton<CPluginWorkThread>::Instance().Stop();
    Corvel::CSingleton<CUpgradeServerManager>::Instance().Uninit();
    PluginContext().Clear();
}

orvanedesk::IBaseAbstractDeviceManager* CTamber::GetDeviceManager() { return m_pUpgradeServerManagerDelegate; }

void* CTamber::Reserved10() { return nullptr; }

orvanedesk::IAbstractDBOperation* CTamber::GetDBOperation() { return m_pDBOperation; }

void CTamber::CreateManagerUI() {
    // Widgets need a widget application; without one Qt would end the host's process.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
        // Without a widget application m_pManagerUI stays null, and so does what GetManagerUI
        // returns; the timer below is started either way.
        m_pManagerUI = new CAbstractManagerUI(new CUpgradeServerMgrFrame(nullptr));
    } else {
        TAMBER_LOG_ERROR("Tamber", "CreateManagerUI: no widget application, the page is not built");
    }
    m_pGlobalTimer = new (std::nothrow) CGlobalTimer();
    // A failed allocation of the timer is tolerated: the page stays usable without it.
    if (m_pGlobalTimer != nullptr) {
        m_pGlobalTimer->Start();
    }
}

// The timer goes before the UI object. Deleting that object leaves the page widget itself alone,
// as its destructor does not touch it.
void CTamber::DestroyManagerUI() {
    delete m_pGlobalTimer;
    m_pGlobalTimer = nullptr;
    delete m_pManagerUI;
    m_pManagerUI = nullptr;
}

orvanedesk::IAbstractManagerUI* CTamber::GetManagerUI() { return m_pManagerUI; }

void* CTamber::Reserved15(void*, void*) { return nullptr; }

bool CTamber::Reserved16(void*) { return false; }

bool CTamber::InitDatabase() const {
    // The check operation owns the implementation, which lives until the operation goes, so
    // that its reason can still be read after a failed run.
    CDBCheckImpl* pCheckImpl = new CDBCheckImpl();
    Quenvale::CDBCheckOperation operation(pCheckImpl);
    // Any result other than kSuccess makes Init fail.
    if (operation.Exec() == Quenvale::CDBBaseOperation::kSuccess) {
        return true;
    }
    // The named byte array keeps the UTF-8 text alive while the log call reads it through
    // constData().
    const QByteArray strError = pCheckImpl->GetErrorInfo().toUtf8();
    TAMBER_LOG_FATAL("zr", "InitDatabase error, msg: %s", strError.constData());
    return false;
}

}  // namespace Tamber
