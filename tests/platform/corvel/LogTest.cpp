#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>
#include <vector>

#include "corvel/Log.h"
#include "support/LogCapture.h"

namespace {

using Corvel::details::CLog;

CLog& Logger() { return Corvel::CSingleton<CLog>::Instance(); }

TEST(Log, CaptureSeesLevelModuleAndText) {
    TamberTest::CLogCapture logs;
    Logger().Info("mrb", "connected", LOG4CXX_LOCATION);
    Logger().Warn("mrb", "handshake failed", LOG4CXX_LOCATION);
    Logger().Error("Tamber", "key failed", LOG4CXX_LOCATION);
    Logger().Fatal("zr", "no database", LOG4CXX_LOCATION);
    Logger().Info(nullptr, nullptr, LOG4CXX_LOCATION);

    const std::vector<CLog::Line> vecLines = logs.Lines();
    ASSERT_EQ(vecLines.size(), 5u);
    EXPECT_EQ(vecLines[0].eLevel, CLog::kInfo);
    EXPECT_EQ(vecLines[0].strModule, "mrb");
    EXPECT_EQ(vecLines[0].strText, "connected");
    EXPECT_EQ(vecLines[1].eLevel, CLog::kWarn);
    EXPECT_TRUE(logs.Contains(CLog::kError, "Tamber", "key"));
    EXPECT_TRUE(logs.Contains(CLog::kFatal, "zr", "no database"));
    EXPECT_FALSE(logs.Contains(CLog::kInfo, "zr"));
    EXPECT_EQ(vecLines[4].strModule, "");
    EXPECT_EQ(vecLines[4].strText, "");
}

TEST(Log, CaptureEndsWithItsOwner) {
    {
        TamberTest::CLogCapture logs;
        Logger().Info("mrb", "first", LOG4CXX_LOCATION);
        EXPECT_EQ(logs.Count(CLog::kInfo, "mrb"), 1u);
    }
    TamberTest::CLogCapture later;
    Logger().Info("mrb", "second", LOG4CXX_LOCATION);
    ASSERT_EQ(later.Lines().size(), 1u);
    EXPECT_EQ(later.Lines()[0].strText, "second");
}

TEST(Log, LinesFromManyThreadsAreAllCaptured) {
    TamberTest::CLogCapture logs;
    std::vector<std::thread> vecThreads;
    for (int t = 0; t < 6; ++t) {
        vecThreads.emplace_back([] {
            for (int i = 0; i < 200; ++i) {
                Logger().Info("mrb", "event", LOG4CXX_LOCATION);
            }
        });
    }
    for (std::thread& thread : vecThreads) {
        thread.join();
    }
    EXPECT_EQ(logs.Count(CLog::kInfo, "mrb", "event"), 1200u);
}

// A logger of its own, made under the given environment (the process's one is quiet).
class LogOutput : public ::testing::Test {
protected:
    LogOutput() : m_dir(std::filesystem::temp_directory_path() / ("corvel-log-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(m_dir);
        Save("CORVEL_EXE_DIR");
        Save("CORVEL_LOG_OFF");
        Save("CORVEL_LOG_STDERR");
        ::setenv("CORVEL_EXE_DIR", m_dir.c_str(), 1);
        ::unsetenv("CORVEL_LOG_OFF");
        ::unsetenv("CORVEL_LOG_STDERR");
    }
    ~LogOutput() override {
        for (const auto& saved : m_vecSaved) {
            if (saved.second.first) {
                ::setenv(saved.first.c_str(), saved.second.second.c_str(), 1);
            } else {
                ::unsetenv(saved.first.c_str());
            }
        }
        std::error_code error;
        std::filesystem::remove_all(m_dir, error);
    }

    std::string ReadLogFile() const {
        std::ifstream file(m_dir / "log" / "corvel.log");
        std::stringstream content;
        content << file.rdbuf();
        return content.str();
    }

    const std::filesystem::path m_dir;

private:
    void Save(const std::string& strName) {
        const char* pszValue = std::getenv(strName.c_str());
        m_vecSaved.push_back({strName, {pszValue != nullptr, pszValue != nullptr ? pszValue : ""}});
    }
    std::vector<std::pair<std::string, std::pair<bool, std::string>>> m_vecSaved;
};

TEST_F(LogOutput, FileLineHoldsLevelModuleTextAndLocation) {
    CLog log;
    log.Error("mrb", "send failed: 7", LOG4CXX_LOCATION);
    const int iLine = __LINE__ - 1;
    log.CloseOutput();
    log.Info("mrb", "after close", LOG4CXX_LOCATION);

    const std::string strContent = ReadLogFile();
    EXPECT_NE(strContent.find("ERROR"), std::string::npos) << strContent;
    EXPECT_NE(strContent.find("mrb - send failed: 7"), std::string::npos) << strContent;
    EXPECT_NE(strContent.find("LogTest.cpp:" + std::to_string(iLine)), std::string::npos) << strContent;
    EXPECT_NE(strContent.find("TestBody"), std::string::npos) << strContent;
    EXPECT_EQ(strContent.find("after close"), std::string::npos) << strContent;
}

TEST_F(LogOutput, StandardErrorWhenAskedFor) {
    ::setenv("CORVEL_LOG_STDERR", "1", 1);
    ::testing::internal::CaptureStderr();
    {
        CLog log;
        log.Fatal("zr", "database check failed", LOG4CXX_LOCATION);
    }
    const std::string strErr = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(strErr.find("FATAL"), std::string::npos) << strErr;
    EXPECT_NE(strErr.find("zr - database check failed"), std::string::npos) << strErr;
}

TEST_F(LogOutput, OffSendsNothingAnywhere) {
    ::setenv("CORVEL_LOG_OFF", "1", 1);
    ::setenv("CORVEL_LOG_STDERR", "1", 1);
    ::testing::internal::CaptureStderr();
    {
        CLog log;
        log.Info("mrb", "quiet", LOG4CXX_LOCATION);
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(std::filesystem::exists(m_dir / "log"));
}

TEST_F(LogOutput, UnwritableFolderDoesNotStopTheLogger) {
    ::setenv("CORVEL_EXE_DIR", "/proc/no-such-folder", 1);
    CLog log;
    std::vector<CLog::Line> vecLines;
    log.SetCapture([&](const CLog::Line& line) { vecLines.push_back(line); });
    log.Error("mrb", "still taken", LOG4CXX_LOCATION);
    log.ResetCapture();
    ASSERT_EQ(vecLines.size(), 1u);
    EXPECT_EQ(vecLines[0].strText, "still taken");
}

}  // namespace
