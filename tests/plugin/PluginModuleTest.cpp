/*
 * Loads the built plug-in module through QPluginLoader and drives it through its QObject and the
 * interface it exports. SetUp fetches the root object, casts it and clears the database path; a
 * test that starts the plug-in then hands over the host object, calls Init and ends with Uninit.
 * The loader gives out one root object per process, so what a test leaves running in it would
 * reach the next test. That is why the tests that call Init also call Uninit, even after a failed
 * start.
 */
#include <gtest/gtest.h>

#include <QJsonObject>
#include <QPluginLoader>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "HostTestSupport.h"
#include "corvel/FileUtil.h"
#include "orvanedesk/IAbstractUpgradeServerManager.h"
#include "orvanedesk/IClientManagerPluginAPI.h"
#include "support/LogCapture.h"

namespace {

using Level = TamberTest::CLogCapture::Level;

const char* const kInterfaceId = "com.orvanedesk.IClientManagerPluginAPI/1.1.3";

// The name is appended without a separator, so the directory text must already end in one.
std::string DatabasePath() { return Corvel::FileUtil::GetCurExeDirUtf8() + "UpgradeServer"; }

class PluginModuleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TamberTest::EnsureCoreApplication(); }

    void SetUp() override {
        m_loader.setFileName(TAMBER_MODULE_PATH);
        // instance() loads the library on first use and returns null on failure; errorString()
        // then tells why.
        m_pObject = m_loader.instance();
        ASSERT_NE(m_pObject, nullptr) << m_loader.errorString().toStdString();
        m_pPlugin = qobject_cast<orvanedesk::IClientManagerPluginAPI*>(m_pObject);
        ASSERT_NE(m_pPlugin, nullptr);
        std::error_code error;
        // remove_all takes a file or a folder, and with the error_code overload a failure here
        // does not throw.
        std::filesystem::remove_all(DatabasePath(), error);
    }

    // Init with host object 2 on m_config, and the manager it then hands out.
    orvanedesk::IAbstractUpgradeServerManager* Init() {
        m_pPlugin->SetHostInterface2(&m_config);
        if (!m_pPlugin->Init()) {
            return nullptr;
        }
        orvanedesk::IBaseAbstractDeviceManager* pDeviceManager = m_pPlugin->GetDeviceManager();
        // The static_cast below checks nothing at run time, so the type number is tested first.
        // Callers see any failure as a null manager.
        if (pDeviceManager == nullptr || pDeviceManager->GetDeviceType() != 5) {
            return nullptr;
        }
        return static_cast<orvanedesk::IAbstractUpgradeServerManager*>(pDeviceManager);
    }

    QPluginLoader m_loader;
    QObject* m_pObject = nullptr;
    orvanedesk::IClientManagerPluginAPI* m_pPlugin = nullptr;
    // The plug-in receives the address of this object, which dies with the fixture while the
    // plug-in object lives on.
    TamberTest::CTestHostConfig m_config{TamberTest::FreeLoopbackPort(), true};
};

TEST_F(PluginModuleTest, MetadataNamesThePluginClass) {
    const QJsonObject metaData = m_loader.metaData();
    EXPECT_EQ(metaData.value("IID").toString(), "Tamber");
    EXPECT_EQ(metaData.value("className").toString(), "CTamber");
}

// Qt keeps one root instance per library, so a second loader on the same path must return the same
// pointer.
TEST_F(PluginModuleTest, OnePluginObjectForEveryCall) {
    EXPECT_EQ(m_loader.instance(), m_pObject);
    QPluginLoader other(TAMBER_MODULE_PATH);
    EXPECT_EQ(other.instance(), m_pObject);
    // The meta-object reports the name with its namespace, the metadata only "CTamber".
    EXPECT_STREQ(m_pObject->metaObject()->className(), "Tamber::CTamber");
}

// qt_metacast must answer to both the short interface name and the versioned id, with the address
// of the interface part, which need not equal the QObject address. An interface the object lacks
// gives null.
TEST_F(PluginModuleTest, LooksUpTheObjectAndTheHostInterface) {
    EXPECT_EQ(m_pObject->qt_metacast("Tamber::CTamber"), m_pObject);
    void* pByName = m_pObject->qt_metacast("IClientManagerPluginAPI");
    void* pById = m_pObject->qt_metacast(kInterfaceId);
    ASSERT_NE(pByName, nullptr);
    EXPECT_EQ(pByName, pById);
    EXPECT_EQ(pById, static_cast<void*>(m_pPlugin));
    EXPECT_EQ(m_pObject->qt_metacast("IAbstractManagerUI"), nullptr);
}

TEST_F(PluginModuleTest, BeforeInitThereIsNothingToHandOut) {
    EXPECT_EQ(m_pPlugin->GetPluginName(), "Tamber");
    EXPECT_EQ(m_pPlugin->GetDeviceManager(), nullptr);
    EXPECT_EQ(m_pPlugin->GetDBOperation(), nullptr);
    EXPECT_EQ(m_pPlugin->GetManagerUI(), nullptr);
    // Only lends a non-null address, to show that Reserved15 and Reserved16 answer the same with
    // and without one.
    int iAny = 0;
    m_pPlugin->Reserved6(&iAny);
    EXPECT_EQ(m_pPlugin->Reserved10(), nullptr);
    EXPECT_EQ(m_pPlugin->Reserved15(nullptr, nullptr), nullptr);
    EXPECT_EQ(m_pPlugin->Reserved15(&iAny, &iAny), nullptr);
    EXPECT_FALSE(m_pPlugin->Reserved16(nullptr));
    EXPECT_FALSE(m_pPlugin->Reserved16(&iAny));
}

TEST_F(PluginModuleTest, AFailedDatabaseCheckStartsNothing) {
    // The file exists but its content is no database, so the check fails on what it reads. The
    // temporary stream closes at the end of this statement, which puts the bytes on disk before
    // Init.
    std::ofstream(DatabasePath()) << std::string(2048, 'x');
    TamberTest::CLogCapture logs;
    m_pPlugin->SetHostInterface2(&m_config);
    EXPECT_FALSE(m_pPlugin->Init());

    const std::vector<TamberTest::CLogCapture::Line> vecFatal = [&] {
        std::vector<TamberTest::CLogCapture::Line> vecLines;
        for (const auto& line : logs.Lines()) {
            if (line.eLevel == Level::kFatal) {
                vecLines.push_back(line);
            }
        }
        return vecLines;
    }();
    ASSERT_EQ(vecFatal.size(), 1u);
    EXPECT_EQ(vecFatal[0].strModule, "zr");
    const std::string strPrefix = "InitDatabase error, msg: ";
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(vecFatal[0].strText.rfind(strPrefix, 0), 0u) << vecFatal[0].strText;
    EXPECT_NE(vecFatal[0].strText.find(DatabasePath()), std::string::npos) << vecFatal[0].strText;
    EXPECT_NE(vecFatal[0].strText.find("not a database"), std::string::npos) << vecFatal[0].strText;
    EXPECT_EQ(m_pPlugin->GetDeviceManager(), nullptr);
    EXPECT_EQ(m_pPlugin->GetDBOperation(), nullptr);
    // m_config is about to go, so the plug-in is shut down although Init failed.
    m_pPlugin->Uninit();
}

TEST_F(PluginModuleTest, InitStartsTheManagerWithTheLocalServerAndUninitTakesItAllBack) {
    orvanedesk::IAbstractUpgradeServerManager* pManager = Init();
    ASSERT_NE(pManager, nullptr);
    EXPECT_EQ(pManager->GetPluginName(), "Tamber");
    std::vector<orvanedesk::UpgradeServerInfo> vecInfo;
    ASSERT_TRUE(pManager->GetAllUpgradeServerInfo(vecInfo));
    ASSERT_EQ(vecInfo.size(), 1u);
    EXPECT_EQ(vecInfo[0].strAddress, "127.0.0.1");
    EXPECT_EQ(vecInfo[0].usPort, m_config.GetLocalUpgradeServerPort());
    // Kept to show after the restart that the server is the stored one and not a new one with the
    // same address.
    const std::string strGUID = vecInfo[0].strGUID;

    orvanedesk::IAbstractDBOperation* pDBOperation = m_pPlugin->GetDBOperation();
    ASSERT_NE(pDBOperation, nullptr);
    std::vector<std::string> vecNames;
    pDBOperation->GetDBNames(vecNames);
    EXPECT_EQ(vecNames, std::vector<std::string>{"UpgradeServer"});

    m_pPlugin->Uninit();
    EXPECT_EQ(m_pPlugin->GetDeviceManager(), nullptr);
    EXPECT_EQ(m_pPlugin->GetDBOperation(), nullptr);

    // A second start finds the stored server and adds none.
    pManager = Init();
    ASSERT_NE(pManager, nullptr);
    ASSERT_TRUE(pManager->GetAllUpgradeServerInfo(vecInfo));
    // vecInfo still held the entry of the first run, so a size of 1 also shows that the call
    // replaces the contents.
    ASSERT_EQ(vecInfo.size(), 1u);
    EXPECT_EQ(vecInfo[0].strGUID, strGUID);
    m_pPlugin->Uninit();
}

}  // namespace
