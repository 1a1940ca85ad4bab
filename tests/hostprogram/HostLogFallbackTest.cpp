// The host program where its log cannot be written: the reason for a failed start still
// reaches the person who ran it, on standard error.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

const int kTimeoutMs = 60000;

TEST(HostLogFallback, FatalReasonIsPrintedOnStandardErrorWhenTheLogFolderCannotBeMade) {
    QTemporaryDir dataDir;
    ASSERT_TRUE(dataDir.isValid());
    // A plain file named "log" keeps the log folder from being made, for root as for anyone;
    // a folder where the database file belongs makes the start fail with a Fatal line.
    QFile logFile(dataDir.filePath("log"));
    ASSERT_TRUE(logFile.open(QIODevice::WriteOnly));
    logFile.close();
    ASSERT_TRUE(QDir(dataDir.path()).mkdir("UpgradeServer"));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* pszName : {"CORVEL_LOG_OFF", "CORVEL_LOG_STDERR", "CORVEL_EXE_DIR"}) {
        environment.remove(pszName);
    }
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(TAMBER_HOST_PATH, {"--headless", "--data-dir", dataDir.path()});
    ASSERT_TRUE(process.waitForFinished(kTimeoutMs));
    ASSERT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1);

    const QString strError = QString::fromLocal8Bit(process.readAllStandardError());
    const int iWhy = strError.indexOf(QString("ERROR corvel - cannot write the log file \"%1/log/corvel.log\": Not a "
                                              "directory; log lines go to standard error")
                                          .arg(dataDir.path()));
    const int iFatal = strError.indexOf(QRegularExpression("FATAL zr - InitDatabase error, msg: [^\\n]*UpgradeServer"));
    const int iHost = strError.indexOf("tamber-host: the plug-in did not initialise (the reason is in "
                                       "log/corvel.log in the data folder, or on standard error above");
    EXPECT_GE(iWhy, 0) << strError.toStdString();
    EXPECT_GT(iFatal, iWhy) << strError.toStdString();
    EXPECT_GT(iHost, iFatal) << strError.toStdString();
    EXPECT_TRUE(QFileInfo(dataDir.filePath("log")).isFile());
}

}  // namespace
