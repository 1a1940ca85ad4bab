/*
 * Tests the client controller that answers permission checks, keeps the operation log and turns
 * the last error into text. The controller is one object shared by the process, and the last error
 * is also state outside the tests, so the fixture clears the records before each test and puts
 * everything back afterwards.
 */
#include <gtest/gtest.h>

#include <QSet>
#include <QString>
#include <string>
#include <iterator>
#include <thread>
#include <vector>

#include "corvel/Error.h"
#include "quenvale/LastErrorCodes.h"
#include "quenvale/PublicClientController.h"

namespace {

CPublicClientController* Controller() {
    return OrvaneGUIToolkit::CObjectSingleton<CPublicClientController>::Instance();
}

class PublicClientControllerTest : public ::testing::Test {
protected:
    void SetUp() override { Controller()->ClearRecords(); }
    // Runs even when an assertion ended the test early, so a right that was taken away does not
    // stay away for later tests.
    void TearDown() override {
        Controller()->SetOperRight(UserPermission::UpgradeServerManage, true);
        Controller()->ClearRecords();
        Corvel::Error::SetLastError(Corvel::Error::kNoError);
    }
};

TEST_F(PublicClientControllerTest, OneControllerForEveryThread) {
    CPublicClientController* pOther = nullptr;
    // Joined before pOther is read, so the read is ordered after the write. An instance per thread
    // would give a different pointer here.
    std::thread([&] { pOther = Controller(); }).join();
    EXPECT_NE(Controller(), nullptr);
    EXPECT_EQ(pOther, Controller());
}

TEST_F(PublicClientControllerTest, RightChecksAnswerTheUsersRightsAndAreRecorded) {
    // A made-up address that is only recorded and compared; it must never be dereferenced.
    QWidget* const pWidget = reinterpret_cast<QWidget*>(0x1234);
    EXPECT_TRUE(Controller()->CheckOtherOperRight(UserPermission::UpgradeServerManage, pWidget,
                                                  Quenvale::NoPrivilegeSilent));
    Controller()->SetOperRight(UserPermission::UpgradeServerManage, false);
    EXPECT_FALSE(Controller()->CheckOtherOperRight(UserPermission::UpgradeServerManage, nullptr,
                                                   Quenvale::NoPrivilegeNotify));
    Controller()->SetOperRight(UserPermission::UpgradeServerManage, true);
    EXPECT_TRUE(Controller()->CheckOtherOperRight(UserPermission::UpgradeServerManage, nullptr,
                                                  Quenvale::NoPrivilegeSilent));

    // Granted and refused checks are both recorded, in call order, each with the answer given at
    // that time: yes, no, yes.
    const std::vector<CPublicClientController::RightCheck> vecChecks = Controller()->GetRightChecks();
    ASSERT_EQ(vecChecks.size(), 3u);
    EXPECT_EQ(vecChecks[0].eRight, UserPermission::UpgradeServerManage);
    EXPECT_EQ(vecChecks[0].pWidget, pWidget);
    EXPECT_EQ(vecChecks[0].eWay, Quenvale::NoPrivilegeSilent);
    EXPECT_TRUE(vecChecks[0].bGranted);
    EXPECT_EQ(vecChecks[1].pWidget, nullptr);
    EXPECT_EQ(vecChecks[1].eWay, Quenvale::NoPrivilegeNotify);
    EXPECT_FALSE(vecChecks[1].bGranted);
    EXPECT_TRUE(vecChecks[2].bGranted);
}

TEST_F(PublicClientControllerTest, OperationLogKeepsTheEntriesInOrder) {
    Controller()->WriteUpgradeServerDeviceManageLog(orvanedesk::OperationLogStruct::UpgradeServerAdded, "first");
    // A lone E4 byte is not valid UTF-8, so finding it unchanged shows that the content is kept as
    // raw bytes. The quote must come back unescaped too.
    Controller()->WriteUpgradeServerDeviceManageLog(orvanedesk::OperationLogStruct::UpgradeServerModified,
                                                    "O'Brien \xE4");
    // Empty content still makes an entry.
    Controller()->WriteUpgradeServerDeviceManageLog(orvanedesk::OperationLogStruct::UpgradeServerDeleted, "");

    const std::vector<orvanedesk::OperationLogStruct> vecLog = Controller()->GetOperationLog();
    ASSERT_EQ(vecLog.size(), 3u);
    // The log types are pinned as numbers, 44 to 46, so renumbering the enumeration fails here.
    EXPECT_EQ(vecLog[0].eLogType, 44);
    EXPECT_EQ(vecLog[0].strContent, "first");
    EXPECT_EQ(vecLog[1].eLogType, 45);
    EXPECT_EQ(vecLog[1].strContent, "O'Brien \xE4");
    EXPECT_EQ(vecLog[2].eLogType, 46);
    EXPECT_EQ(vecLog[2].strContent, "");
}

TEST_F(PublicClientControllerTest, ErrorTextTellsEachLastErrorApart) {
    // A pair with no text of its own; the general text must at least name its module.
    Corvel::Error::SetLastError({99, 1});
    const QString strUnknown = Controller()->GetErrorInfo();
    EXPECT_TRUE(strUnknown.contains("99")) << strUnknown.toStdString();

    const Corvel::Error::ErrorCode errors[] = {
        Quenvale::kErrorDeletedOrOpen, Quenvale::kErrorNoSuchGuid, Quenvale::kErrorEndpointTaken,
        Quenvale::kErrorServerLimit, Quenvale::kErrorDisabled, Quenvale::kErrorDatabaseWrite,
        Quenvale::kErrorNotConnected, {Quenvale::kModuleTransport, 10},
    };
    QSet<QString> setTexts;
    for (const Corvel::Error::ErrorCode& error : errors) {
        SCOPED_TRACE(std::to_string(error.iModule) + "," + std::to_string(error.iCode));
        Corvel::Error::SetLastError(error);
        const QString strText = Controller()->GetErrorInfo();
        EXPECT_FALSE(strText.isEmpty());
        // The first eight characters mark the general text, so a listed error that falls back to
        // it is caught even though the numbers differ.
        EXPECT_FALSE(strText.startsWith(strUnknown.left(8))) << strText.toStdString();
        setTexts.insert(strText);
    }
    // Equal texts fall together in the set, so two errors sharing one would give 7 instead of 8.
    EXPECT_EQ(setTexts.size(), static_cast<int>(std::size(errors)));

    // The transport's own error keeps its number.
    Corvel::Error::SetLastError({Quenvale::kModuleTransport, 10});
    EXPECT_TRUE(Controller()->GetErrorInfo().contains("10"));
}

}  // namespace
