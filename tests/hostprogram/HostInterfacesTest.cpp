// What the host program hands the plug-in before Init, seen by a stand-in module.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStringList>
#include <filesystem>
#include <string>
#include <system_error>

#include "HostTestSupport.h"
#include "ProgramRun.h"
#include "corvel/FileUtil.h"

namespace {

class HostInterfacesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TamberTest::EnsureCoreApplication(); }
    void TearDown() override {
        std::error_code error;
        std::filesystem::remove_all(m_strDataDir, error);
    }

    const std::string m_strDataDir = Corvel::FileUtil::GetCurExeDirUtf8() + "stand-in data";
};

// Host objects 1, 3 and 4 are null; object 2 is a real one that yields the configuration of
// the command line. All four come before Init, once each.
TEST_F(HostInterfacesTest, TheModuleGetsNullForObjectsOneThreeAndFourAndTheConfigurationAsTwo) {
    TamberTest::CProgramRun host(TAMBER_HOST_PATH, {"--headless", "--plugin", TAMBER_STAND_IN_PLUGIN_PATH, "--data-dir",
                                                    QString::fromStdString(m_strDataDir), "--port", "12345",
                                                    "--upgrade-server", "off"});
    ASSERT_TRUE(host.Started());
    EXPECT_EQ(host.Finish(), 1) << host.Error().toStdString();
    EXPECT_FALSE(TamberTest::HasSanitizerReport(host.Error())) << host.Error().toStdString();
    const std::string strExpected =
        "stand-in: host object 1: null\n"
        "stand-in: host object 2: port 12345, upgrade servers off\n"
        "stand-in: host object 3: null\n"
        "stand-in: host object 4: null\n"
        "stand-in: Init\n"
        "stand-in: Uninit";
    EXPECT_EQ(host.Lines().filter(QRegularExpression("^stand-in: ")).join('\n').toStdString(), strExpected)
        << host.Output().toStdString();
}

}  // namespace
