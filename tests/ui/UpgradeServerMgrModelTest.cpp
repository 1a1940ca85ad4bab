#include <QIcon>
#include <QWidget>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "HostTestSupport.h"
#include "QtTestMain.h"
#include "ScriptedTransport.h"
#include "TestDatabase.h"
#include "corvel/Error.h"
#include "foundation/PluginContext.h"
#include "foundation/PluginWorkThread.h"
#include "foundation/Singleton.h"
#include "logical/UpgradeServerErrors.h"
#include "logical/UpgradeServerManager.h"
#include "quenvale/IUpgradeServerManagerModel.h"
#include "support/FailNothrowNew.h"
#include "support/Wait.h"
#include "ui/UpgradeServerMgrModel.h"

using Tamber::CUpgradeServerMgrModel;
using Call = CScriptedTransport::Call;

// Lets QTest::addColumn and QFETCH carry an ErrorCode in a QVariant. The macro has to stand at
// global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(Corvel::Error::ErrorCode)

namespace {

// The endpoint expected of the local server. The port is the one handed to the host configuration
// in init(), and the manager makes the server from it.
const char kLocalAddress[] = "127.0.0.1";
const uint16_t kLocalPort = 15100;

Tamber::CUpgradeServerManager& Manager() {
    return Corvel::CSingleton<Tamber::CUpgradeServerManager>::Instance();
}

CScriptedTransport& Transport() {
    return CScriptedTransport::Instance();
}

// Leaves strGUID at its default. Tests that need a GUID set it afterwards, either to address a
// server or to show that the value is ignored.
UpgradeServerLoginParam Record(const QString& strName, const QString& strAddress, uint16_t usPort) {
    UpgradeServerLoginParam stRecord;
    stRecord.strName = strName;
    stRecord.strAddress = strAddress;
    stRecord.usPort = usPort;
    return stRecord;
}

int CountCalls(Call::Kind eKind) {
    // Keeps one snapshot, so that begin and end belong to the same vector.
    const std::vector<Call> vecCalls = Transport().Calls();
    return static_cast<int>(std::count_if(vecCalls.begin(), vecCalls.end(),
                                          [eKind](const Call& call) { return call.eKind == eKind; }));
}

}  // namespace

// The table model on the engine, with a scripted transport: the plug-in database emptied,
// the manager initialised (which adds the local server), the work thread running.
class UpgradeServerMgrModelTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs this once before the tests, and init() and cleanup() around each test function
    // and each data row.
    void initTestCase();
    void init();
    void cleanup();

    void Headers_TitleFiveColumnsAlignedLeft();
    void Rows_ShowTheServersAndFollowThem();
    void AddDevice_ReportsTheEnginesErrors_data();
    void AddDevice_ReportsTheEnginesErrors();
    void DeleteDevice_RemovesByGuid();
    void ModifyDevice_ReconnectsOnlyForANewEndpoint_data();
    void ModifyDevice_ReconnectsOnlyForANewEndpoint();
    void RefreshDevice_ConnectsOnlyAServerWithoutHandle();
    void RefreshDevice_MovesALostLinkToTheStoredPort();
    void LoginInfo_IsReadFromTheEngine();
    void NoListModel_GivesAnEmptyTable();

private:
    // The row of the server with that address, once the model shows it.
    QModelIndex RowOf(const QString& strAddress) const;
    // Adds a server through the model and waits for its row.
    QModelIndex AddAndWait(const QString& strName, const QString& strAddress, uint16_t usPort);

    // The plug-in context is given the address of this object, so it has to stay alive until
    // cleanup() clears the context.
    TamberTest::CTestHostConfig m_config;
    // Owns the model as its QObject parent. Deleting the view deletes the model too, so m_pModel
    // must not be deleted separately.
    QWidget* m_pView = nullptr;
    CUpgradeServerMgrModel* m_pModel = nullptr;
};

void UpgradeServerMgrModelTest::initTestCase() {
    qRegisterMetaType<Corvel::Error::ErrorCode>();
    std::string strReason;
    // A failure in initTestCase() makes QtTest skip the test functions, so a missing database is
    // reported once, with its reason, and not by each test.
    QVERIFY2(TamberTest::CheckPluginDatabase(&strReason), strReason.c_str());
}

void UpgradeServerMgrModelTest::init() {
    Transport().Reset();
    // Has to come before Manager().Init(), which loads the stored servers. Servers left by an
    // earlier test would otherwise appear as extra rows.
    TamberTest::ClearPluginDatabase();
    // The configuration and the host interface are set before the manager starts, because it takes
    // the port of its local server from there.
    m_config.Set(kLocalPort, true);
    Corvel::CSingleton<Tamber::CPluginContext>::Instance().SetHostInterface2(&m_config);
    Manager().Init();
    QVERIFY(Corvel::CSingleton<Tamber::CPluginWorkThread>::Instance().Start());
    m_pView = new QWidget();
    m_pModel = new CUpgradeServerMgrModel(m_pView, m_pView);
    // Compared without waiting: the model reads the servers that already exist when it is
    // constructed. Later ones come by notification.
    QCOMPARE(m_pModel->rowCount(), 1);
}

void UpgradeServerMgrModelTest::cleanup() {
    // The model goes first, while the manager it reads from is still initialised. The work thread
    // stops before the manager is taken down.
    delete m_pView;
    m_pView = nullptr;
    m_pModel = nullptr;
    Corvel::CSingleton<Tamber::CPluginWorkThread>::Instance().Stop();
    Manager().Uninit();
    // Handles the notifications still queued from the finished test, so that none of them reaches
    // the next test's model. The context is cleared after that.
    QVERIFY(TamberTest::DrainNotifyLoop());
    Corvel::CSingleton<Tamber::CPluginContext>::Instance().Clear();
}

// Compares the text of column 1 exactly, so "FE80::A" would not find "fe80::a". The result is the
// index in column 0, whose display text is the name, or an invalid index when no row matches.
QModelIndex UpgradeServerMgrModelTest::RowOf(const QString& strAddress) const {
    for (int iRow = 0; iRow < m_pModel->rowCount(); ++iRow) {
        const QModelIndex index = m_pModel->index(iRow, 0);
        if (m_pModel->index(iRow, 1).data().toString() == strAddress) {
            return index;
        }
    }
    return QModelIndex();
}

// AddDevice() returning true means that the engine took the server, not that its row exists.
// qWaitFor runs the event loop until the row appears, for at most 20 seconds. A refused add and a
// row that does not come both give an invalid index.
QModelIndex UpgradeServerMgrModelTest::AddAndWait(const QString& strName, const QString& strAddress, uint16_t usPort) {
    UpgradeServerLoginParam stRecord = Record(strName, strAddress, usPort);
    if (!m_pModel->AddDevice(&stRecord)) {
        return QModelIndex();
    }
    if (!QTest::qWaitFor([&] { return RowOf(strAddress).isValid(); }, 20000)) {
        return QModelIndex();
    }
    return RowOf(strAddress);
}

void UpgradeServerMgrModelTest::Headers_TitleFiveColumnsAlignedLeft() {
    QCOMPARE(m_pModel->columnCount(), 5);
    QStringList listTitles;
    for (int iColumn = 0; iColumn < m_pModel->columnCount(); ++iColumn) {
        listTitles << m_pModel->headerData(iColumn, Qt::Horizontal).toString();
        // 0x81 is Qt::AlignLeft (0x01) together with Qt::AlignVCenter (0x80).
        QCOMPARE(m_pModel->headerData(iColumn, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), 0x81);
    }
    QCOMPARE(listTitles, (QStringList{"Nick Name", "IP", "Port", "Net Status", "Refresh"}));
}

void UpgradeServerMgrModelTest::Rows_ShowTheServersAndFollowThem() {
    const QModelIndex local = RowOf(kLocalAddress);
    QVERIFY(local.isValid());
    const int iLocal = local.row();
    const std::string strLocalGUID = local.data(CUpgradeServerMgrModel::kGuidRole).toString().toStdString();
    const Corvel::CScopedRefPtr<Tamber::CUpgradeServer> pLocal = Manager().GetUpgradeServer(strLocalGUID);
    QVERIFY(pLocal != nullptr);
    QCOMPARE(m_pModel->index(iLocal, 0).data().toString(), QString::fromStdString(pLocal->GetName()));
    QCOMPARE(m_pModel->index(iLocal, 2).data().toInt(), int(kLocalPort));
    QCOMPARE(m_pModel->index(iLocal, 2).data(Quenvale::CIUpgradeServerManagerModel::ROLE_SORT).toInt(),
             int(kLocalPort));
    QCOMPARE(m_pModel->index(iLocal, 3).data(Qt::ToolTipRole).toString(), QString("Not connected"));
    QVERIFY(!m_pModel->index(iLocal, 3).data(Qt::DecorationRole).value<QIcon>().isNull());
    QVERIFY(!m_pModel->index(iLocal, 4).data(CUpgradeServerMgrModel::kRefreshIconRole).value<QIcon>().isNull());
    for (int iColumn = 0; iColumn < 5; ++iColumn) {
        QCOMPARE(m_pModel->index(iLocal, iColumn).data(CUpgradeServerMgrModel::kGuidRole).toString().toStdString(),
                 strLocalGUID);
        QCOMPARE(m_pModel->index(iLocal, iColumn).data(CUpgradeServerMgrModel::kConnectedRole).toBool(), false);
    }

    // A new server comes as a row through the notification loop, not at once.
    UpgradeServerLoginParam stRecord = Record("Lab", "10.0.0.2", 8080);
    QVERIFY(m_pModel->AddDevice(&stRecord));
    QCOMPARE(m_pModel->rowCount(), 1);
    QTRY_COMPARE(m_pModel->rowCount(), 2);
    const QModelIndex lab = RowOf("10.0.0.2");
    QVERIFY(lab.isValid());
    QCOMPARE(lab.data().toString(), QString("Lab"));

    // Its link comes up.
    QCOMPARE(Transport().Creates().size(), size_t(1));
    Transport().Report(Transport().Creates().back().iHandle, ESTABLISH_MSG);
    QTRY_VERIFY(m_pModel->index(lab.row(), 0).data(CUpgradeServerMgrModel::kConnectedRole).toBool());
    QCOMPARE(m_pModel->index(lab.row(), 3).data(Qt::ToolTipRole).toString(), QString("Connected"));

    UpgradeServerLoginParam stDelete;
    stDelete.strGUID = lab.data(CUpgradeServerMgrModel::kGuidRole).toString().toStdString();
    QVERIFY(m_pModel->DeleteDevice(&stDelete));
    QTRY_COMPARE(m_pModel->rowCount(), 1);
    QVERIFY(RowOf(kLocalAddress).isValid());
}

void UpgradeServerMgrModelTest::AddDevice_ReportsTheEnginesErrors_data() {
    QTest::addColumn<bool>("secondServer");
    QTest::addColumn<bool>("switchOn");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("result");
    QTest::addColumn<Corvel::Error::ErrorCode>("error");
    QTest::addColumn<QString>("url");

    const Corvel::Error::ErrorCode stNone = Corvel::Error::kNoError;
    QTest::newRow("added and connected") << false << true << "10.0.0.2" << 80 << true << stNone << "ws://10.0.0.2:80";
    QTest::newRow("IPv6 added and connected")
        << false << true << "fe80::2" << 80 << true << stNone << "ws://[fe80::2]:80";
    QTest::newRow("address and port in use")
        << false << true << kLocalAddress << int(kLocalPort) << false << Tamber::kErrorEndpointTaken << "";
    QTest::newRow("two servers exist") << true << true << "10.0.0.3" << 80 << false << Tamber::kErrorServerLimit
                                       << "";
    // The server exists, disabled: its connection is refused, the add is not.
    QTest::newRow("switch off") << false << false << "10.0.0.2" << 80 << true << Tamber::kErrorDisabled
                                << "";
}

void UpgradeServerMgrModelTest::AddDevice_ReportsTheEnginesErrors() {
    QFETCH(bool, secondServer);
    QFETCH(bool, switchOn);
    QFETCH(QString, address);
    QFETCH(int, port);
    QFETCH(bool, result);
    QFETCH(Corvel::Error::ErrorCode, error);
    QFETCH(QString, url);

    if (secondServer) {
        QVERIFY(AddAndWait("second", "10.0.0.2", 80).isValid());
        Transport().Reset();
    }
    m_config.Set(kLocalPort, switchOn);
    const int iRows = m_pModel->rowCount();
    UpgradeServerLoginParam stRecord = Record("Lab", address, static_cast<uint16_t>(port));
    stRecord.strGUID = "IGNORED";
    Corvel::Error::SetLastError(Corvel::Error::kNoError);

    QCOMPARE(m_pModel->AddDevice(&stRecord), result);

    QCOMPARE(Corvel::Error::GetLastError(), error);
    const std::vector<CScriptedTransport::Created> vecCreated = Transport().Creates();
    QCOMPARE(vecCreated.size(), size_t(url.isEmpty() ? 0 : 1));
    if (!url.isEmpty()) {
        QCOMPARE(QString::fromStdString(vecCreated[0].strUrl), url);
    }
    QTRY_COMPARE(m_pModel->rowCount(), iRows + (result ? 1 : 0));
    if (result) {
        QVERIFY(RowOf(address).data(CUpgradeServerMgrModel::kGuidRole).toString() != QString("IGNORED"));
    }
}

void UpgradeServerMgrModelTest::DeleteDevice_RemovesByGuid() {
    UpgradeServerLoginParam stRecord;
    stRecord.strGUID = "NO-SUCH-GUID";
    Corvel::Error::SetLastError(Corvel::Error::kNoError);
    QVERIFY(!m_pModel->DeleteDevice(&stRecord));
    QCOMPARE(Corvel::Error::GetLastError(), Tamber::kErrorNoSuchGuid);

    stRecord.strGUID = RowOf(kLocalAddress).data(CUpgradeServerMgrModel::kGuidRole).toString().toStdString();
    QVERIFY(m_pModel->DeleteDevice(&stRecord));
    QVERIFY(Manager().GetUpgradeServer(stRecord.strGUID) == nullptr);
    QTRY_COMPARE(m_pModel->rowCount(), 0);
}

void UpgradeServerMgrModelTest::ModifyDevice_ReconnectsOnlyForANewEndpoint_data() {
    QTest::addColumn<bool>("linkOpen");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("result");
    QTest::addColumn<bool>("reconnected");

    // The server starts as "Lab" at fe80::a, port 8080. A new name alone keeps the link, while
    // another address or port replaces it. Addresses are compared as text, so FE80::A counts as
    // new.
    QTest::newRow("new name only") << true << "Lab 2" << "fe80::a" << 8080 << true << false;
    QTest::newRow("new port") << true << "Lab" << "fe80::a" << 8081 << true << true;
    QTest::newRow("address differs in case only") << true << "Lab" << "FE80::A" << 8080 << true << true;
    // With no link open there is nothing to close, but the new endpoint is still connected to.
    QTest::newRow("new address, no link open") << false << "Lab" << "10.0.0.9" << 8080 << true << true;
    // Refused as a whole: the new name "Lab 2" is not taken over either, and the open link stays.
    QTest::newRow("endpoint of another server") << true << "Lab 2" << kLocalAddress << int(kLocalPort) << false << false;
}

void UpgradeServerMgrModelTest::ModifyDevice_ReconnectsOnlyForANewEndpoint() {
    QFETCH(bool, linkOpen);
    QFETCH(QString, name);
    QFETCH(QString, address);
    QFETCH(int, port);
    QFETCH(bool, result);
    QFETCH(bool, reconnected);

    const QModelIndex row = AddAndWait("Lab", "fe80::a", 8080);
    QVERIFY(row.isValid());
    const std::string strGUID = row.data(CUpgradeServerMgrModel::kGuidRole).toString().toStdString();
    const Corvel::CScopedRefPtr<Tamber::CUpgradeServer> pServer = Manager().GetUpgradeServer(strGUID);
    const int32_t iOldHandle = Transport().Creates().back().iHandle;
    Transport().Report(iOldHandle, ESTABLISH_MSG);
    // True without waiting, unlike the connection state in the model, which follows through the
    // notification loop.
    QVERIFY(pServer->IsConnected());
    if (!linkOpen) {
        QVERIFY(pServer->Disconnect());
    }
    // Removes the calls made while preparing, among them the first connection and any disconnect,
    // so the counts below start from zero.
    Transport().Reset();

    UpgradeServerLoginParam stRecord = Record(name, address, static_cast<uint16_t>(port));
    // The server to change is named by the row passed to ModifyDevice().
    stRecord.strGUID = "IGNORED";
    QCOMPARE(m_pModel->ModifyDevice(&stRecord, row), result);

    QCOMPARE(pServer->GetName(), result ? name.toStdString() : std::string("Lab"));
    QCOMPARE(pServer->GetPort(), uint16_t(result ? port : 8080));
    const std::vector<Call> vecCalls = Transport().Calls();
    // A new port with the link open gives one destroy and one create, a new address without a link
    // gives no destroy and one create, and a new name alone gives neither.
    QCOMPARE(CountCalls(Call::kDestroy), reconnected && linkOpen ? 1 : 0);
    QCOMPARE(CountCalls(Call::kCreate), reconnected ? 1 : 0);
    if (reconnected && linkOpen) {
        const auto itDestroy = std::find_if(vecCalls.begin(), vecCalls.end(),
                                            [](const Call& call) { return call.eKind == Call::kDestroy; });
        const auto itCreate = std::find_if(vecCalls.begin(), vecCalls.end(),
                                           [](const Call& call) { return call.eKind == Call::kCreate; });
        // The old handle is closed before the new connection is opened, so the server does not
        // hold two at a time.
        QCOMPARE(itDestroy->iHandle, iOldHandle);
        QVERIFY(itDestroy < itCreate);
    }
    if (reconnected) {
        // Checks the end of the URL, such as ":8081", which is the same for bracketed IPv6
        // addresses and for IPv4 ones.
        QVERIFY(QString::fromStdString(Transport().Creates().back().strUrl).endsWith(":" + QString::number(port)));
    }
    // The server is the row's, whatever GUID the record carries.
    QVERIFY(Manager().GetUpgradeServer("IGNORED") == nullptr);
}

void UpgradeServerMgrModelTest::RefreshDevice_ConnectsOnlyAServerWithoutHandle() {
    // An invalid index names no server, so the call fails.
    QVERIFY(!m_pModel->RefreshDevice(QModelIndex()));

    // The local server was loaded without a link.
    QVERIFY(m_pModel->RefreshDevice(RowOf(kLocalAddress)));
    QCOMPARE(Transport().Creates().size(), size_t(1));
    QCOMPARE(Transport().Creates()[0].strUrl, std::string("ws://127.0.0.1:15100"));

    // It holds a handle now, connected or not.
    Transport().Reset();
    // Asked through column 4, the Refresh column, to show that any cell of the row will do. The
    // call succeeds without touching the transport, because a server that holds a handle is not
    // connected a second time.
    QVERIFY(m_pModel->RefreshDevice(RowOf(kLocalAddress).sibling(RowOf(kLocalAddress).row(), 4)));
    QVERIFY(Transport().Calls().empty());

    // A row whose server is gone, before the row itself goes.
    const QModelIndex local = RowOf(kLocalAddress);
    QVERIFY(Manager().DeleteUpgradeServer(local.data(CUpgradeServerMgrModel::kGuidRole).toString().toStdString()));
    // The server has left the manager but its row is still there, as no events have run. The index
    // is therefore valid while its GUID finds nothing, and the refresh has to fail without relying
    // on the row.
    QCOMPARE(m_pModel->rowCount(), 1);
    QVERIFY(!m_pModel->RefreshDevice(local));
    QTRY_COMPARE(m_pModel->rowCount(), 0);
}

// The host gave the local server another port while it was connected (its link stays): once
// the link is lost, a click moves it to the stored port, where the transport would retry the
// old one.
void UpgradeServerMgrModelTest::RefreshDevice_MovesALostLinkToTheStoredPort() {
    const Tamber::CUpgradeServerManager::ServerRef pLocal =
        Manager().GetUpgradeServer(RowOf(kLocalAddress).data(CUpgradeServerMgrModel::kGuidRole).toString().toStdString());
    QVERIFY(pLocal != nullptr);
    QVERIFY(m_pModel->RefreshDevice(RowOf(kLocalAddress)));
    QCOMPARE(Transport().Creates().size(), size_t(1));
    const int32_t iHandle = Transport().Creates()[0].iHandle;
    Transport().Report(iHandle, ESTABLISH_MSG);
    QVERIFY(pLocal->IsConnected());

    orvanedesk::ServerInfo stMoved;
    stMoved.strAddress = kLocalAddress;
    stMoved.usPort = kLocalPort + 5;
    QVERIFY(pLocal->Modify(pLocal->GetName(), stMoved));
    QVERIFY(m_pModel->RefreshDevice(RowOf(kLocalAddress)));
    QCOMPARE(Transport().Creates().size(), size_t(1));

    Transport().Report(iHandle, NO_TYPE);
    QVERIFY(m_pModel->RefreshDevice(RowOf(kLocalAddress)));
    QCOMPARE(Transport().CountCalls(Call::kDestroy, iHandle), size_t(1));
    QCOMPARE(Transport().Creates().size(), size_t(2));
    QCOMPARE(Transport().Creates()[1].strUrl, std::string("ws://127.0.0.1:15105"));
}

// The host's list model cannot be allocated: no rows, and the manager object made for it is
// freed (the leak checker of the sanitizer run finds it otherwise).
void UpgradeServerMgrModelTest::NoListModel_GivesAnEmptyTable() {
    std::unique_ptr<CUpgradeServerMgrModel> pModel;
    {
        // The manager object comes first, then the list model.
        TamberTest::CFailNothrowNew failing(TamberTest::CFailNothrowNew::After{1});
        pModel.reset(new CUpgradeServerMgrModel(nullptr, m_pView));
        QVERIFY(failing.Failed());
    }
    QCOMPARE(pModel->rowCount(), 0);
    QCOMPARE(pModel->columnCount(), 5);
}

void UpgradeServerMgrModelTest::LoginInfo_IsReadFromTheEngine() {
    UpgradeServerLoginParam stRecord;
    // Both overloads, by GUID and by index, fail for an unknown server and leave the record at its
    // defaults, which include port 80.
    QVERIFY(!m_pModel->GetDeviceLoginInfo(std::string("NO-SUCH-GUID"), &stRecord));
    QVERIFY(!m_pModel->GetDeviceLoginInfo(QModelIndex(), &stRecord));
    QCOMPARE(stRecord.strGUID, std::string());
    QCOMPARE(stRecord.strName, QString());
    QCOMPARE(int(stRecord.usPort), 80);

    // The two bytes are the UTF-8 form of one non-ASCII letter. The name has to come back
    // unchanged from the engine, which holds it as a std::string.
    const QModelIndex lab = AddAndWait(QString::fromUtf8("Labor \xc3\xbc"), "10.0.0.2", 8080);
    QVERIFY(lab.isValid());
    // Column 3 serves as well as column 0 for finding the server.
    QVERIFY(m_pModel->GetDeviceLoginInfo(lab.sibling(lab.row(), 3), &stRecord));
    QCOMPARE(stRecord.strGUID, lab.data(CUpgradeServerMgrModel::kGuidRole).toString().toStdString());
    QCOMPARE(stRecord.strName, QString::fromUtf8("Labor \xc3\xbc"));
    QCOMPARE(stRecord.strAddress, QString("10.0.0.2"));
    QCOMPARE(int(stRecord.usPort), 8080);

    // The list starts with an entry to show that GetAllDeviceLoginInfo() appends: one kept record,
    // the local server and Lab make three.
    QList<UpgradeServerLoginParam> listRecords{Record("kept", "10.9.9.9", 1)};
    QVERIFY(m_pModel->GetAllDeviceLoginInfo(listRecords));
    QCOMPARE(listRecords.size(), 3);
    QCOMPARE(listRecords[0].strName, QString("kept"));
    QStringList listAddresses{listRecords[1].strAddress, listRecords[2].strAddress};
    // Sorted so that the comparison does not depend on the order in which the engine lists its
    // servers.
    listAddresses.sort();
    QCOMPARE(listAddresses, (QStringList{"10.0.0.2", kLocalAddress}));
}

TAMBER_QTEST_CLASS(UpgradeServerMgrModelTest)
#include "UpgradeServerMgrModelTest.moc"
