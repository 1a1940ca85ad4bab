/*
 * Checks that the log macros format their arguments, keep the level and module, and cut overlong
 * text. A CLogCapture made first in each test collects the lines to compare.
 */
#include <gtest/gtest.h>
#include <string>

#include "foundation/PluginLog.h"
#include "support/LogCapture.h"

namespace {

using Corvel::details::CLog;

TEST(PluginLog, MacrosFormatAndKeepLevelAndModule) {
    TamberTest::CLogCapture logs;
    TAMBER_LOG_INFO("mrb", "received %d bytes from %s", 12, "127.0.0.1");
    TAMBER_LOG_ERROR("Tamber", "%s", "key failed");
    TAMBER_LOG_FATAL("zr", "plain text");
    EXPECT_TRUE(logs.Contains(CLog::kInfo, "mrb", "received 12 bytes from 127.0.0.1"));
    EXPECT_TRUE(logs.Contains(CLog::kError, "Tamber", "key failed"));
    EXPECT_TRUE(logs.Contains(CLog::kFatal, "zr", "plain text"));
}

TEST(PluginLog, LongMessageIsCutAtTheBuffersEnd) {
    TamberTest::CLogCapture logs;
    // Of the 5000 characters 4095 come through, which is what a 4096-byte buffer holds beside its
    // closing null.
    const std::string strLong(5000, 'x');
    TAMBER_LOG_INFO("mrb", "%s", strLong.c_str());
    ASSERT_EQ(logs.Lines().size(), 1u);
    EXPECT_EQ(logs.Lines()[0].strText, std::string(4095, 'x'));
}

}  // namespace
