/*
 * Tests the server list model against an engine kept in memory. A test changes the engine, which
 * posts an announcement to the notification loop; there the observer lists call the model, and the
 * rows change once the GUI thread processes its events. Many tests therefore drain the loop first
 * and then let Qt handle events, checking the rows between or after the two steps. The fake
 * manager and servers are thin objects over shared state that counts live objects and observer
 * removals, which shows whether the model lets go of what it was given. The engine has to outlive
 * the model, because the manager holds a reference to it.
 */
#include <QApplication>
#include <QIcon>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "QtTestMain.h"
#include "corvel/CodePage.h"
#include "corvel/MessageLoopForNotify.h"
#include "corvel/Task.h"
#include "quenvale/IUpgradeServerManagerModel.h"
#include "quenvale/LastErrorCodes.h"
#include "support/Wait.h"

using Quenvale::CIUpgradeServerManagerModel;
using ManagerParam = orvanedesk::IAbstractUpgradeServerManagerObserver::Param;
using ServerParam = orvanedesk::IAbstractUpgradeServerObserver::Param;

namespace {

// Wraps a callable as a task, so a lambda can be posted to the loop.
class CFunctionTask : public Corvel::CTask {
public:
    explicit CFunctionTask(std::function<void()> fnWork) : m_fnWork(std::move(fnWork)) {}
    void Run() override { m_fnWork(); }

private:
    std::function<void()> m_fnWork;
};

// Returns without waiting for the work. Whatever the callable refers to must stay alive until the
// loop has run it, which is why the captures below are copies or shared pointers, apart from the
// engine itself.
void PostToNotifyLoop(std::function<void()> fnWork) {
    Corvel::CSingleton<Corvel::CMessageLoopForNotify>::Instance().PostTask(new CFunctionTask(std::move(fnWork)));
}

// An observer list as the engine keeps one: notifications run on the notification loop under
// a mutex that RemoveObserverSync takes too, so it returns only once none is running.
template <class Observer>
class CFakeObserverList {
public:
    // Adding takes the two mutexes in the same order as RemoveSync and Notify, m_mutexNotify
    // first, so they cannot deadlock on each other. Neither mutex is recursive, so an observer
    // must not add or remove observers of the same list from inside its own update call.
    bool Add(Observer* pObserver) {
        std::lock_guard<std::mutex> lockNotify(m_mutexNotify);
        std::lock_guard<std::mutex> lock(m_mutex);
        // A set holds an observer once, however often it is added, so Count() gives distinct
        // observers.
        m_setObservers.insert(pObserver);
        return true;
    }

    bool RemoveSync(Observer* pObserver) {
        std::lock_guard<std::mutex> lockNotify(m_mutexNotify);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_setObservers.erase(pObserver);
        // Counts calls, not removals: it goes up even if the observer was not in the list. A test
        // that expects exactly 1 therefore also notices a second, needless call.
        ++m_iRemoveSyncCalls;
        return true;
    }

    template <class Param>
    void Notify(const Param& stParam, void (Observer::*pfnUpdate)(const Param&)) {
        // Held until the last observer has returned; this is what makes RemoveSync wait for a
        // running round.
        std::lock_guard<std::mutex> lockNotify(m_mutexNotify);
        std::set<Observer*> setObservers;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // The copy lets m_mutex go before the observers are called, so Count() and
            // RemoveSyncCalls() can be used during a notification without waiting for it to
            // finish.
            setObservers = m_setObservers;
        }
        for (Observer* pObserver : setObservers) {
            (pObserver->*pfnUpdate)(stParam);
        }
    }

    // Takes only m_mutex, so it may be called while a round of notifications is still running.
    size_t Count() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_setObservers.size();
    }

    int RemoveSyncCalls() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_iRemoveSyncCalls;
    }

private:
    std::mutex m_mutexNotify;
    mutable std::mutex m_mutex;
    std::set<Observer*> m_setObservers;
    int m_iRemoveSyncCalls = 0;
};

// One server of the fake engine, shared by the server objects handed out for it.
struct ServerState {
    // Guards stInfo only; the observer list has its own mutexes and the counter is atomic.
    mutable std::mutex mutex;
    orvanedesk::UpgradeServerInfo stInfo;
    CFakeObserverList<orvanedesk::IAbstractUpgradeServerObserver> observers;
    // Raised by the constructor of CFakeServer and lowered by its destructor, so 0 means that
    // every object handed out for this server has been deleted.
    std::atomic<int> iLiveObjects{0};

    // Returns a copy made under the lock, so a reader on one thread never sees a value that
    // SetConnected is half way through writing on another.
    orvanedesk::UpgradeServerInfo Info() const {
        std::lock_guard<std::mutex> lock(mutex);
        return stInfo;
    }
};

// Holds a share of the state, not a pointer into the engine's map, so the object still answers
// after DeleteServer has erased the server. Several objects for one server see the same data and
// the same observer list.
class CFakeServer : public orvanedesk::IAbstractUpgradeServer {
public:
    explicit CFakeServer(std::shared_ptr<ServerState> pState) : m_pState(std::move(pState)) { ++m_pState->iLiveObjects; }
    ~CFakeServer() override { --m_pState->iLiveObjects; }

    std::string GetGUID() override { return m_pState->Info().strGUID; }
    std::string GetName() override { return m_pState->Info().strName; }
    std::string GetAddress() override { return m_pState->Info().strAddress; }
    uint16_t GetPort() override { return m_pState->Info().usPort; }
    bool IsConnected() override { return m_pState->Info().bConnected; }
    // Follows the connection flag, so a server counts as key-exchanged exactly while it is
    // connected.
    bool IsKeyExchanged() override { return m_pState->Info().bConnected; }
    // A fixed error, given whatever the connection state is; the row test looks for both of its
    // numbers.
    Corvel::Error::ErrorCode GetConnectError() override { return {Quenvale::kModuleTransport, 3}; }
    orvanedesk::UpgradeServerInfo GetInfo() override { return m_pState->Info(); }
    bool AddDevices(const std::vector<orvanedesk::AddDeviceParam>&) override { return true; }
    bool DelDevices(const std::vector<std::string>&) override { return true; }
    bool UpgradeDevices(const std::vector<orvanedesk::DevUpdateParam>&) override { return true; }
    bool AddObserver(orvanedesk::IAbstractUpgradeServerObserver* pObserver) override {
        return m_pState->observers.Add(pObserver);
    }
    // Removes nothing and says so. Only RemoveObserverSync takes an observer out, so the counts
    // checked by the tests show that the waiting variant was used.
    bool RemoveObserver(orvanedesk::IAbstractUpgradeServerObserver*) override { return false; }
    bool RemoveObserverSync(orvanedesk::IAbstractUpgradeServerObserver* pObserver) override {
        return m_pState->observers.RemoveSync(pObserver);
    }

private:
    std::shared_ptr<ServerState> m_pState;
};

// The engine's list of servers, changed by the test, announcing on the notification loop.
class CFakeEngine {
public:
    CFakeObserverList<orvanedesk::IAbstractUpgradeServerManagerObserver> managerObservers;
    std::atomic<bool> bManagerDeleted{false};
    // Stays -1 until a manager is deleted, so a 0 found later is a real count and not the starting
    // value.
    std::atomic<int> iObserversAtManagerDeletion{-1};

    // With bAnnounce false the server is simply there, as if it had existed before the model was
    // built. The returned state lets a test look at the server's counters even after the engine
    // has dropped it.
    std::shared_ptr<ServerState> AddServer(const std::string& strGUID, const std::string& strName,
                                           const std::string& strAddress, uint16_t usPort, bool bAnnounce = true) {
        auto pState = std::make_shared<ServerState>();
        pState->stInfo = orvanedesk::UpgradeServerInfo(strGUID, strName, strAddress, usPort, false);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Stored before the announcement is posted, so whoever handles the announcement can
            // already find the server. An entry with the same GUID would be replaced.
            m_mapServers[strGUID] = pState;
        }
        if (bAnnounce) {
            AnnounceManager(ManagerParam(orvanedesk::IAbstractUpgradeServerManagerObserver::ServerAdded, strGUID));
        }
        return pState;
    }

    // Erases only the engine's share of the state. Passing false for bAnnounce leaves the
    // observers uninformed, which lets a test make an earlier announcement out of date.
    void DeleteServer(const std::string& strGUID, bool bAnnounce = true) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_mapServers.erase(strGUID);
        }
        if (bAnnounce) {
            AnnounceManager(ManagerParam(orvanedesk::IAbstractUpgradeServerManagerObserver::ServerDeleted, strGUID));
        }
    }

    void AnnounceManager(const ManagerParam& stParam) {
        // The parameter is copied into the task but the engine is only pointed to, so the engine
        // must still exist when the loop runs this.
        PostToNotifyLoop([this, stParam] {
            managerObservers.Notify(stParam, &orvanedesk::IAbstractUpgradeServerManagerObserver::UpdateUpgradeServerManagerState);
        });
    }

    // Changes the flag first and posts afterwards, so an observer that asks the server during the
    // notification reads the new state. The lock is released before posting, and the task's own
    // share of the state keeps the server alive until it has run.
    void SetConnected(const std::shared_ptr<ServerState>& pState, bool bConnected) {
        std::string strGUID;
        {
            std::lock_guard<std::mutex> lock(pState->mutex);
            pState->stInfo.bConnected = bConnected;
            strGUID = pState->stInfo.strGUID;
        }
        const ServerParam stParam(strGUID, bConnected ? orvanedesk::IAbstractUpgradeServerObserver::Connected
                                                      : orvanedesk::IAbstractUpgradeServerObserver::Disconnected);
        PostToNotifyLoop([pState, stParam] {
            pState->observers.Notify(stParam, &orvanedesk::IAbstractUpgradeServerObserver::UpdateUpgradeServerState);
        });
    }

    // Gives null for a GUID that is unknown or already deleted; GetUpgradeServer passes that null
    // on.
    std::shared_ptr<ServerState> Find(const std::string& strGUID) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_mapServers.find(strGUID);
        return it == m_mapServers.end() ? nullptr : it->second;
    }

    // The list follows the map's order, by GUID, whatever the order of adding was.
    std::vector<std::shared_ptr<ServerState>> All() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<std::shared_ptr<ServerState>> vecServers;
        for (const auto& entry : m_mapServers) {
            vecServers.push_back(entry.second);
        }
        return vecServers;
    }

private:
    mutable std::mutex m_mutex;
    std::map<std::string, std::shared_ptr<ServerState>> m_mapServers;
};

// Passed to the model as a raw pointer from new; the destruction tests expect the model to delete
// it. It keeps no servers itself and asks the engine each time.
class CFakeManager : public orvanedesk::IAbstractUpgradeServerManager {
public:
    explicit CFakeManager(CFakeEngine& engine) : m_engine(engine) {}
    ~CFakeManager() override {
        // Read before the flag is set, so once bManagerDeleted is true this count is in place.
        m_engine.iObserversAtManagerDeletion = static_cast<int>(m_engine.managerObservers.Count());
        m_engine.bManagerDeleted = true;
    }

    int32_t GetDeviceType() override { return 5; }
    std::string GetPluginName() override { return "Fake"; }
    orvanedesk::DeviceManagerFlags GetFlags() override { return orvanedesk::DeviceManagerFlags(); }
    // Neither this call nor the next one fills in its output, so the names, addresses and ports
    // seen in the rows come through the server objects.
    bool GetUpgradeServerInfo(orvanedesk::UpgradeServerInfo&, const std::string&) override { return false; }
    bool GetAllUpgradeServerInfo(std::vector<orvanedesk::UpgradeServerInfo>&) override { return true; }
    // Each call makes a new object that belongs to the caller until it is given to
    // ReleaseUpgradeServer. The result is null if the server has gone, which happens when an
    // announcement is handled after the deletion.
    orvanedesk::IAbstractUpgradeServer* GetUpgradeServer(const std::string& strGUID) override {
        const std::shared_ptr<ServerState> pState = m_engine.Find(strGUID);
        return pState == nullptr ? nullptr : new CFakeServer(pState);
    }
    bool GetAllUpgradeServers(std::vector<orvanedesk::IAbstractUpgradeServer*>& vecServers) override {
        // The vector is only cleared, not freed: server objects already in it would still have to
        // be released by the caller.
        vecServers.clear();
        for (const std::shared_ptr<ServerState>& pState : m_engine.All()) {
            vecServers.push_back(new CFakeServer(pState));
        }
        return true;
    }
    bool ReleaseUpgradeServer(orvanedesk::IAbstractUpgradeServer* pServer) override {
        // Deleting the object lowers the server's iLiveObjects, which is how the tests see the
        // release.
        delete pServer;
        return true;
    }
    bool AddObserver(orvanedesk::IAbstractUpgradeServerManagerObserver* pObserver) override {
        return m_engine.managerObservers.Add(pObserver);
    }
    // Refuses, like the server's variant, so leaving the manager's list also has to go through
    // RemoveObserverSync.
    bool RemoveObserver(orvanedesk::IAbstractUpgradeServerManagerObserver*) override { return false; }
    bool RemoveObserverSync(orvanedesk::IAbstractUpgradeServerManagerObserver* pObserver) override {
        return m_engine.managerObservers.RemoveSync(pObserver);
    }

private:
    CFakeEngine& m_engine;
};

// Builds the model's settings with only the observing flag chosen; the rest keeps its defaults.
Quenvale::UpgradeServerNodeParam Observing(bool bObserve) {
    Quenvale::UpgradeServerNodeParam stParam;
    stParam.bObserveServerState = bObserve;
    return stParam;
}

// An invalid index has no data and gives an empty string, so a missing row fails a comparison with
// a real GUID.
QString Guid(const QAbstractItemModel& model, int iRow, int iColumn = 0) {
    return model.index(iRow, iColumn).data(CIUpgradeServerManagerModel::ROLE_GUID).toString();
}

// Row changes of a model with the threads they were made on.
class ChangeRecorder : public QObject {
public:
    explicit ChangeRecorder(QAbstractItemModel& model) {
        // These two signals share one type and fit in one list; dataChanged has other arguments
        // and needs its own connection.
        for (auto pfnSignal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved}) {
            connect(&model, pfnSignal, this, [this] { m_vecThreads.push_back(QThread::currentThread()); });
        }
        connect(&model, &QAbstractItemModel::dataChanged, this,
                [this] { m_vecThreads.push_back(QThread::currentThread()); });
    }
    // Also true when nothing was recorded, so the tests compare Count() as well.
    bool AllOnGuiThread() const {
        for (QThread* pThread : m_vecThreads) {
            if (pThread != qApp->thread()) {
                return false;
            }
        }
        return true;
    }
    // Counts signals, not rows: one signal that covers several rows adds 1.
    size_t Count() const { return m_vecThreads.size(); }

private:
    std::vector<QThread*> m_vecThreads;
};

}  // namespace

class IUpgradeServerManagerModelTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup();

    void Rows_ShowTheServersUnderTheirKeys();
    void SortRole_OrdersAddressesAndPortsByValue_data();
    void SortRole_OrdersAddressesAndPortsByValue();
    void ManagerNotifications_ChangeRowsOnTheGuiThreadWithoutBlocking();
    void DeletedServer_IsLetGoOf();
    void AnnouncementsThatCrossTheListing_GiveOneRowPerServer();
    void ServerNotifications_RefreshTheRowOnlyWhenObserved_data();
    void ServerNotifications_RefreshTheRowOnlyWhenObserved();
    void Destruction_LeavesEveryListBeforeFreeingTheManager();
    void Destruction_DropsNotificationsNotYetHandled();
    void NullManager_GivesAnEmptyModel();
};

// Runs after each test and each data row. The code page is global and one test changes it, so it
// is set back here; draining the loop keeps tasks posted by one test from running during the next.
void IUpgradeServerManagerModelTest::cleanup() {
    Corvel::CodePage::SetLocalCodePage("UTF-8");
    QVERIFY(TamberTest::DrainNotifyLoop());
}

void IUpgradeServerManagerModelTest::Rows_ShowTheServersUnderTheirKeys() {
    // Texts come in the engine's local code page.
    Corvel::CodePage::SetLocalCodePage("ISO-8859-1");
    CFakeEngine engine;
    // In ISO-8859-1 the byte E9 is an e with an acute accent, which is C3 A9 in UTF-8. The name
    // only matches below if the model decodes it with the local code page; read as UTF-8, a lone
    // E9 would be invalid.
    engine.AddServer("GUID-A", "Caf\xe9", "10.1.2.3", 15100, false);
    CIUpgradeServerManagerModel model(Observing(true), new CFakeManager(engine), nullptr, nullptr);

    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.columnCount(), 5);
    // The keys are item roles, so one cell answers for all the values of its server.
    const QModelIndex cell = model.index(0, 0);
    QCOMPARE(cell.data(CIUpgradeServerManagerModel::KEY_NAME).toString(), QString::fromUtf8("Caf\xc3\xa9"));
    QCOMPARE(cell.data(CIUpgradeServerManagerModel::KEY_ADDRESS).toString(), QString("10.1.2.3"));
    QCOMPARE(cell.data(CIUpgradeServerManagerModel::KEY_PORT).toInt(), 15100);
    QCOMPARE(cell.data(CIUpgradeServerManagerModel::KEY_CONNECTED).toBool(), false);
    QCOMPARE(cell.data(CIUpgradeServerManagerModel::KEY_STATUS_TEXT).toString(), QString("Not connected"));
    QCOMPARE(cell.data(CIUpgradeServerManagerModel::KEY_CONNECT_ERROR_MODULE).toInt(), Quenvale::kModuleTransport);
    QCOMPARE(cell.data(CIUpgradeServerManagerModel::KEY_CONNECT_ERROR_CODE).toInt(), 3);
    for (int iKey : {CIUpgradeServerManagerModel::KEY_SERVER_ICON, CIUpgradeServerManagerModel::KEY_STATUS_ICON,
                     CIUpgradeServerManagerModel::KEY_REFRESH_ICON}) {
        // The key number is passed as the message, so a failure tells which of the three icons is
        // missing.
        QVERIFY2(!cell.data(iKey).value<QIcon>().isNull(), qPrintable(QString::number(iKey)));
    }
    // Pages read these of the other columns as they are.
    for (int iColumn = 0; iColumn < model.columnCount(); ++iColumn) {
        QCOMPARE(Guid(model, 0, iColumn), QString("GUID-A"));
    }
    QVERIFY(!model.index(0, CIUpgradeServerManagerModel::COLUMN_REFRESH).data(Qt::DecorationRole).value<QIcon>().isNull());
    QCOMPARE(model.index(0, CIUpgradeServerManagerModel::COLUMN_PORT).data(CIUpgradeServerManagerModel::ROLE_SORT).toInt(),
             15100);
}

void IUpgradeServerManagerModelTest::SortRole_OrdersAddressesAndPortsByValue_data() {
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<QStringList>("sorted");

    QTest::newRow("IPv4 by number, not by text") << QStringList{"10.0.0.10", "9.0.0.1", "10.0.0.2"}
                                                 << QStringList{"9.0.0.1", "10.0.0.2", "10.0.0.10"};
    // As texts "FE80::10" would come before "fe80::9".
    QTest::newRow("IPv6 by value") << QStringList{"FE80::10", "fe80::9", "::1"}
                                   << QStringList{"::1", "fe80::9", "FE80::10"};
    QTest::newRow("IPv6 below mapped IPv4, text last") << QStringList{"bad", "1.2.3.4", "2001:db8::1"}
                                                       << QStringList{"1.2.3.4", "2001:db8::1", "bad"};
}

void IUpgradeServerManagerModelTest::SortRole_OrdersAddressesAndPortsByValue() {
    QFETCH(QStringList, addresses);
    QFETCH(QStringList, sorted);
    // Indexed like the addresses, so a data row may have at most three of them.
    const uint16_t ausPorts[] = {15100, 8080, 443};

    CFakeEngine engine;
    for (int i = 0; i < addresses.size(); ++i) {
        engine.AddServer("GUID-" + std::to_string(i), "server", addresses[i].toStdString(), ausPorts[i], false);
    }
    CIUpgradeServerManagerModel model(Observing(true), new CFakeManager(engine), nullptr, nullptr);
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    // The proxy sorts by its own role, not by the text shown, and leaves the rows of the model as
    // they are.
    proxy.setSortRole(CIUpgradeServerManagerModel::ROLE_SORT);

    proxy.sort(CIUpgradeServerManagerModel::COLUMN_ADDRESS);
    QStringList listAddresses;
    for (int iRow = 0; iRow < proxy.rowCount(); ++iRow) {
        listAddresses << proxy.index(iRow, 0).data(CIUpgradeServerManagerModel::KEY_ADDRESS).toString();
    }
    QCOMPARE(listAddresses, sorted);

    // As numbers: as texts "15100" would come before "443".
    proxy.sort(CIUpgradeServerManagerModel::COLUMN_PORT);
    QList<int> listPorts;
    for (int iRow = 0; iRow < proxy.rowCount(); ++iRow) {
        listPorts << proxy.index(iRow, 0).data(CIUpgradeServerManagerModel::KEY_PORT).toInt();
    }
    // The ports were given out in falling order, 15100 to the first server and 443 to the last, so
    // the rows have to be reversed to match.
    QCOMPARE(listPorts, (QList<int>{443, 8080, 15100}));
}

void IUpgradeServerManagerModelTest::ManagerNotifications_ChangeRowsOnTheGuiThreadWithoutBlocking() {
    CFakeEngine engine;
    engine.AddServer("GUID-A", "first", "10.0.0.1", 80, false);
    CIUpgradeServerManagerModel model(Observing(true), new CFakeManager(engine), nullptr, nullptr);
    ChangeRecorder recorder(model);

    engine.AddServer("GUID-B", "second", "10.0.0.2", 80);
    // The notification has run without waiting for this thread, which has not handled it yet.
    QVERIFY(TamberTest::DrainNotifyLoop());
    QCOMPARE(model.rowCount(), 1);
    // QTRY_COMPARE processes events while it waits, which is when the queued insertion gets its
    // turn.
    QTRY_COMPARE(model.rowCount(), 2);
    QCOMPARE(Guid(model, 1), QString("GUID-B"));
    QCOMPARE(model.index(1, 0).data(CIUpgradeServerManagerModel::KEY_NAME).toString(), QString("second"));

    engine.DeleteServer("GUID-A");
    QVERIFY(TamberTest::DrainNotifyLoop());
    // The engine has already forgotten GUID-A, but its row stays until this thread handles the
    // notification.
    QCOMPARE(model.rowCount(), 2);
    QTRY_COMPARE(model.rowCount(), 1);
    QCOMPARE(Guid(model, 0), QString("GUID-B"));

    // One insertion and one removal, with no further row or data signal in between.
    QCOMPARE(recorder.Count(), size_t(2));
    QVERIFY(recorder.AllOnGuiThread());
}

void IUpgradeServerManagerModelTest::DeletedServer_IsLetGoOf() {
    CFakeEngine engine;
    const std::shared_ptr<ServerState> pServer = engine.AddServer("GUID-A", "first", "10.0.0.1", 80, false);
    CIUpgradeServerManagerModel model(Observing(true), new CFakeManager(engine), nullptr, nullptr);
    // The model keeps one server object for its one row and observes the server through it.
    QCOMPARE(pServer->iLiveObjects.load(), 1);
    QCOMPARE(pServer->observers.Count(), size_t(1));

    engine.DeleteServer("GUID-A");
    QTRY_COMPARE(model.rowCount(), 0);
    // The test's own share of the state keeps these counters readable after the engine has erased
    // the server. Together they show that the observer was taken out once and the object released.
    QCOMPARE(pServer->observers.RemoveSyncCalls(), 1);
    QCOMPARE(pServer->observers.Count(), size_t(0));
    QCOMPARE(pServer->iLiveObjects.load(), 0);
}

void IUpgradeServerManagerModelTest::AnnouncementsThatCrossTheListing_GiveOneRowPerServer() {
    CFakeEngine engine;
    engine.AddServer("GUID-A", "listed", "10.0.0.1", 80, false);
    CIUpgradeServerManagerModel model(Observing(true), new CFakeManager(engine), nullptr, nullptr);
    QSignalSpy spyInserted(&model, &QAbstractItemModel::rowsInserted);

    // The constructor listed A already; C came and went before its announcement is handled;
    // D's deletion was announced before the model listed it.
    engine.AnnounceManager(ManagerParam(orvanedesk::IAbstractUpgradeServerManagerObserver::ServerAdded, "GUID-A"));
    engine.AddServer("GUID-C", "gone", "10.0.0.3", 80);
    engine.DeleteServer("GUID-C", false);
    engine.AnnounceManager(ManagerParam(orvanedesk::IAbstractUpgradeServerManagerObserver::ServerDeleted, "GUID-D"));
    engine.AddServer("GUID-E", "last", "10.0.0.5", 80);
    // GUID-E is announced last, so its row is the sign that the earlier announcements have been
    // worked through.
    QTRY_COMPARE(model.rowCount(), 2);
    QVERIFY(TamberTest::DrainNotifyLoop());
    // Gives a surplus row the chance to appear before the final count, since the wait above ends
    // as soon as there are two.
    QCoreApplication::processEvents();

    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(Guid(model, 0), QString("GUID-A"));
    QCOMPARE(Guid(model, 1), QString("GUID-E"));
    // Only GUID-E was inserted after construction. A row for GUID-C that was added and removed
    // again would leave the count of rows right but make this 2.
    QCOMPARE(spyInserted.count(), 1);
}

void IUpgradeServerManagerModelTest::ServerNotifications_RefreshTheRowOnlyWhenObserved_data() {
    QTest::addColumn<bool>("observe");
    QTest::newRow("observed") << true;
    QTest::newRow("not observed") << false;
}

void IUpgradeServerManagerModelTest::ServerNotifications_RefreshTheRowOnlyWhenObserved() {
    QFETCH(bool, observe);
    CFakeEngine engine;
    const std::shared_ptr<ServerState> pServer = engine.AddServer("GUID-A", "first", "10.0.0.1", 80, false);
    CIUpgradeServerManagerModel model(Observing(observe), new CFakeManager(engine), nullptr, nullptr);
    ChangeRecorder recorder(model);
    QCOMPARE(pServer->observers.Count(), size_t(observe ? 1 : 0));

    engine.SetConnected(pServer, true);
    QVERIFY(TamberTest::DrainNotifyLoop());
    // Draining hands the notification to the model and this lets the GUI thread act on it. Waiting
    // for a change would not work here, because the unobserved case expects none.
    QCoreApplication::processEvents();

    const QModelIndex cell = model.index(0, 0);
    // The engine's server is connected in both cases. Unobserved, the row still says false, so it
    // shows the values from the listing and does not ask the server on each read.
    QCOMPARE(cell.data(CIUpgradeServerManagerModel::KEY_CONNECTED).toBool(), observe);
    QCOMPARE(cell.data(CIUpgradeServerManagerModel::KEY_KEY_EXCHANGED).toBool(), observe);
    QCOMPARE(cell.data(CIUpgradeServerManagerModel::KEY_STATUS_TEXT).toString(),
             observe ? QString("Connected") : QString("Not connected"));
    QCOMPARE(recorder.Count(), size_t(observe ? 1 : 0));
    QVERIFY(recorder.AllOnGuiThread());
}

void IUpgradeServerManagerModelTest::Destruction_LeavesEveryListBeforeFreeingTheManager() {
    CFakeEngine engine;
    const std::shared_ptr<ServerState> pFirst = engine.AddServer("GUID-A", "first", "10.0.0.1", 80, false);
    const std::shared_ptr<ServerState> pSecond = engine.AddServer("GUID-B", "second", "10.0.0.2", 80, false);
    // Created with new so that the test decides when the model is destroyed.
    auto* pModel = new CIUpgradeServerManagerModel(Observing(true), new CFakeManager(engine), nullptr, nullptr);
    QCOMPARE(engine.managerObservers.Count(), size_t(1));

    delete pModel;

    QVERIFY(engine.bManagerDeleted);
    // Would be 1 if the manager were freed while the model was still in its list, and -1 if it
    // were not freed at all.
    QCOMPARE(engine.iObserversAtManagerDeletion.load(), 0);
    QCOMPARE(engine.managerObservers.RemoveSyncCalls(), 1);
    for (const std::shared_ptr<ServerState>& pServer : {pFirst, pSecond}) {
        // Each server's list must be left exactly once, and by the waiting call, before its object
        // is released.
        QCOMPARE(pServer->observers.RemoveSyncCalls(), 1);
        QCOMPARE(pServer->observers.Count(), size_t(0));
        QCOMPARE(pServer->iLiveObjects.load(), 0);
    }
}

void IUpgradeServerManagerModelTest::Destruction_DropsNotificationsNotYetHandled() {
    CFakeEngine engine;
    const std::shared_ptr<ServerState> pServer = engine.AddServer("GUID-A", "first", "10.0.0.1", 80, false);
    auto* pModel = new CIUpgradeServerManagerModel(Observing(true), new CFakeManager(engine), nullptr, nullptr);

    // Handed to the model's thread, not yet handled there, when the model goes.
    engine.SetConnected(pServer, true);
    engine.AddServer("GUID-B", "second", "10.0.0.2", 80);
    // After this both notifications have run on the loop, while their follow-up still waits for
    // this thread.
    QVERIFY(TamberTest::DrainNotifyLoop());
    delete pModel;
    // Whatever was queued for the deleted model must have gone with it; anything still delivered
    // would reach freed memory here.
    QCoreApplication::processEvents();

    QVERIFY(engine.bManagerDeleted);
    QCOMPARE(pServer->iLiveObjects.load(), 0);
    // The engine still has GUID-B, so Find gives a state; 0 means no server object was made for
    // the dropped announcement and left behind.
    QCOMPARE(engine.Find("GUID-B")->iLiveObjects.load(), 0);
}

// Without a manager there is nothing to list or observe, so the model has to work with no rows and
// give invalid indexes.
void IUpgradeServerManagerModelTest::NullManager_GivesAnEmptyModel() {
    CIUpgradeServerManagerModel model(Observing(true), nullptr, nullptr, nullptr);
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.index(0, 0).isValid());
}

// The class with Q_OBJECT is declared in a .cpp file, so its generated moc code has to be included
// below it.
TAMBER_QTEST_CLASS(IUpgradeServerManagerModelTest)
#include "IUpgradeServerManagerModelTest.moc"
