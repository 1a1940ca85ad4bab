/*
 * Checks that one lock at a time holds a data folder and that a refused caller gets a message to
 * show. The fixture makes the folder before each test and removes it afterwards; the locks are
 * locals of the test body, so they are gone before the removal.
 */
#include "DataFolderLock.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <filesystem>
#include <memory>
#include <system_error>
#include <unistd.h>

#include "corvel/FileUtil.h"

namespace {

class DataFolderLockTest : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directories(m_strFolder.toStdString()); }
    void TearDown() override {
        std::error_code error;
        std::filesystem::remove_all(m_strFolder.toStdString(), error);
    }

    const QString m_strFolder = QString::fromStdString(Corvel::FileUtil::GetCurExeDirUtf8()) + "locked folder";
};

// Two locks of one process conflict as those of two processes do (each opens the file).
TEST_F(DataFolderLockTest, TheFolderIsHeldUntilTheLockGoes) {
    auto pFirst = std::make_unique<CDataFolderLock>();
    QString strError;
    ASSERT_TRUE(pFirst->Lock(m_strFolder, strError)) << strError.toStdString();

    CDataFolderLock second;
    EXPECT_FALSE(second.Lock(m_strFolder, strError));
    // The process number is the test's own, because the first lock is held in this same process.
    EXPECT_EQ(strError.toStdString(), QString("the data folder %1 is in use by another tamber-host (process %2); one host program per "
                                "data folder (--data-dir names another)")
                            .arg(QDir(m_strFolder).absolutePath())
                            .arg(::getpid())
                            .toStdString());

    // The object that was refused tries again, so a failed Lock must leave it usable.
    pFirst.reset();
    EXPECT_TRUE(second.Lock(m_strFolder, strError)) << strError.toStdString();
}

TEST_F(DataFolderLockTest, AFolderWithoutRoomForTheLockFileIsTold) {
    CDataFolderLock lock;
    QString strError;
    // Lock does not create the folder. The reason after the colon is left open by the prefix
    // check.
    EXPECT_FALSE(lock.Lock(m_strFolder + "/missing", strError));
    EXPECT_TRUE(strError.startsWith("cannot make the lock file " + m_strFolder + "/missing/tamber-host.lock: "))
        << strError.toStdString();
}

}  // namespace
