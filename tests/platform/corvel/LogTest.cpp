/*
 * Checks the logger on three levels: lines as a capture in memory sees them, the files and
 * standard error of a CLog built for one test, and a child process whose shared logger meets a bad
 * folder or a late call. The output tests set the CORVEL_ variables before they construct the
 * CLog, and read the results only after it is closed or destroyed. The child runs give each case a
 * fresh process, because the shared logger of this one is made once and its exit handlers cannot
 * be watched from inside.
 */
#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "corvel/Log.h"
#include "support/LogCapture.h"

namespace {

using Corvel::details::CLog;

CLog& Logger() { return Corvel::CSingleton<CLog>::Instance(); }

// Binary mode keeps every byte as written. A file that cannot be opened reads as an empty string,
// the same as an empty file, so a check that some text is absent needs another check that the file
// has content.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

// The newlines are dropped and a last line without one still counts: "a\nb\n" and "a\nb" both give
// two entries, and an empty text gives none.
std::vector<std::string> SplitLines(const std::string& strText) {
    std::vector<std::string> vecLines;
    std::stringstream stream(strText);
    for (std::string strLine; std::getline(stream, strLine);) {
        vecLines.push_back(strLine);
    }
    return vecLines;
}

// One input and the text expected in the log. The input is passed as a C string, so it must not
// hold a zero byte.
struct EscapeCase {
    const char* pszName;
    std::string strText;
    std::string strLogged;
};

// GoogleTest finds this by argument type and prints the case's name in its messages instead of a
// dump of the struct's bytes.
void PrintTo(const EscapeCase& c, std::ostream* pStream) { *pStream << c.pszName; }

class LogEscape : public ::testing::TestWithParam<EscapeCase> {};

// What the capture sees is what the file and standard error get (checked below).
TEST_P(LogEscape, OneCallIsOneLine) {
    const EscapeCase& c = GetParam();
    TamberTest::CLogCapture logs;
    Logger().Info("mrb", c.strText.c_str(), LOG4CXX_LOCATION);
    const std::vector<CLog::Line> vecLines = logs.Lines();
    // An assertion, not an expectation, because the next line indexes the first entry.
    ASSERT_EQ(vecLines.size(), 1u);
    EXPECT_EQ(vecLines[0].strText, c.strLogged);
}

// A newline byte becomes the two characters \n, and a control byte without a short form becomes
// four, as 0x1b gives \x1b. Bytes from 0x80 up pass unchanged even where they are not valid UTF-8.
// A backslash is doubled so that a logged \n can be told from an escaped newline. The names become
// part of the test names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, LogEscape,
    ::testing::Values(
        EscapeCase{"Plain", "connect failed (17,7) at ws://10.0.0.1:15100", "connect failed (17,7) at ws://10.0.0.1:15100"},
        EscapeCase{"Utf8", "caf\xC3\xA9 \xE4\xB8\xAD\xF0\x9F\x98\x80", "caf\xC3\xA9 \xE4\xB8\xAD\xF0\x9F\x98\x80"},
        EscapeCase{"GbkAndLatin1Bytes", "\xD6\xD0\xCE\xC4 \x81\x40 caf\xE9 \x9B", "\xD6\xD0\xCE\xC4 \x81\x40 caf\xE9 \x9B"},
        EscapeCase{"ForgedLine", "post\n2026-01-01 00:00:00.000 [1] FATAL zr - InitDatabase error",
                   "post\\n2026-01-01 00:00:00.000 [1] FATAL zr - InitDatabase error"},
        EscapeCase{"CarriageReturnAndTab", "a\r\nb\tc", "a\\r\\nb\\tc"},
        EscapeCase{"TerminalEscape", "\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07"},
        EscapeCase{"OtherControlsAndDel", "\x01\x08\x0b\x0c\x1f\x7f", "\\x01\\x08\\x0b\\x0c\\x1f\\x7f"},
        EscapeCase{"BackslashItself", "C:\\temp\\n is not a newline", "C:\\\\temp\\\\n is not a newline"},
        EscapeCase{"Empty", "", ""}),
    [](const ::testing::TestParamInfo<EscapeCase>& info) { return info.param.pszName; });

// The module name stands before the text on the line, so a raw newline in it would split the line
// just as one in the text would.
TEST(LogEscapeModule, ModuleTextIsEscapedToo) {
    TamberTest::CLogCapture logs;
    Logger().Warn("mrb\nFATAL zr", "x", LOG4CXX_LOCATION);
    ASSERT_EQ(logs.Lines().size(), 1u);
    EXPECT_EQ(logs.Lines()[0].strModule, "mrb\\nFATAL zr");
}

TEST(Log, CaptureSeesLevelModuleAndText) {
    TamberTest::CLogCapture logs;
    Logger().Info("mrb", "connected", LOG4CXX_LOCATION);
    Logger().Warn("mrb", "handshake failed", LOG4CXX_LOCATION);
    Logger().Error("Tamber", "key failed", LOG4CXX_LOCATION);
    Logger().Fatal("zr", "no database", LOG4CXX_LOCATION);
    // Null for both arguments still makes a line, with both strings empty; it is the fifth one
    // counted below.
    Logger().Info(nullptr, nullptr, LOG4CXX_LOCATION);

    const std::vector<CLog::Line> vecLines = logs.Lines();
    ASSERT_EQ(vecLines.size(), 5u);
    EXPECT_EQ(vecLines[0].eLevel, CLog::kInfo);
    EXPECT_EQ(vecLines[0].strModule, "mrb");
    EXPECT_EQ(vecLines[0].strText, "connected");
    EXPECT_EQ(vecLines[1].eLevel, CLog::kWarn);
    // The third argument matches a part of the text: "key" finds "key failed".
    EXPECT_TRUE(logs.Contains(CLog::kError, "Tamber", "key"));
    EXPECT_TRUE(logs.Contains(CLog::kFatal, "zr", "no database"));
    // Level and module must match on the same line. There are Info lines and there is a zr line,
    // but the zr line is Fatal.
    EXPECT_FALSE(logs.Contains(CLog::kInfo, "zr"));
    EXPECT_EQ(vecLines[4].strModule, "");
    EXPECT_EQ(vecLines[4].strText, "");
}

// The inner block destroys the first capture before the second one begins; the single line seen by
// the second shows that nothing is carried over.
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
        // Six threads of 200 lines each must give exactly 1200; a line lost to a race between
        // writers would lower the count. All threads are joined before counting.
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
    // The process id keeps test programs that run at the same time in separate folders. Tests in
    // one process reuse the name, which works because the destructor removes the folder after
    // each.
    LogOutput() : m_dir(std::filesystem::temp_directory_path() / ("corvel-log-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(m_dir);
        // Each variable is saved before the lines below change it, so the destructor can put back
        // the caller's settings.
        Save("CORVEL_EXE_DIR");
        Save("CORVEL_LOG_OFF");
        Save("CORVEL_LOG_STDERR");
        Save("CORVEL_LOG_MAX_BYTES");
        ::unsetenv("CORVEL_LOG_MAX_BYTES");
        ::setenv("CORVEL_EXE_DIR", m_dir.c_str(), 1);
        ::unsetenv("CORVEL_LOG_OFF");
        ::unsetenv("CORVEL_LOG_STDERR");
    }
    // Runs after the test body, when a CLog local to the body is already gone. A variable that was
    // unset before is unset again rather than left empty.
    ~LogOutput() override {
        for (const auto& saved : m_vecSaved) {
            if (saved.second.first) {
                ::setenv(saved.first.c_str(), saved.second.second.c_str(), 1);
            } else {
                ::unsetenv(saved.first.c_str());
            }
        }
        // With an error code given, a failed removal is reported there instead of being thrown out
        // of a destructor.
        std::error_code error;
        std::filesystem::remove_all(m_dir, error);
    }

    // The logger puts its files in a "log" folder below CORVEL_EXE_DIR; rolled files have a number
    // appended, as in corvel.log.1.
    std::string ReadLogFile(const std::string& strName = "corvel.log") const {
        return ReadFile(m_dir / "log" / strName);
    }

    const std::filesystem::path m_dir;

private:
    // The value is copied because a later setenv may invalidate the pointer from getenv. An unset
    // variable is kept as {false, ""}, one set to nothing as {true, ""}.
    void Save(const std::string& strName) {
        const char* pszValue = std::getenv(strName.c_str());
        m_vecSaved.push_back({strName, {pszValue != nullptr, pszValue != nullptr ? pszValue : ""}});
    }
    // Name, then whether it was set, then its value.
    std::vector<std::pair<std::string, std::pair<bool, std::string>>> m_vecSaved;
};

TEST_F(LogOutput, FileLineHoldsLevelModuleTextAndLocation) {
    CLog log;
    log.Error("mrb", "send failed: 7", LOG4CXX_LOCATION);
    // Must stay directly below the Error call: the expected location is the line just above this
    // one.
    const int iLine = __LINE__ - 1;
    // Ends the output while the object lives on. The Info call that follows is legal but must
    // leave no trace in the file.
    log.CloseOutput();
    log.Info("mrb", "after close", LOG4CXX_LOCATION);

    const std::string strContent = ReadLogFile();
    EXPECT_NE(strContent.find("ERROR"), std::string::npos) << strContent;
    EXPECT_NE(strContent.find("mrb - send failed: 7"), std::string::npos) << strContent;
    EXPECT_NE(strContent.find("LogTest.cpp:" + std::to_string(iLine)), std::string::npos) << strContent;
    // TestBody is the name GoogleTest gives the function made from a test's body, so this checks
    // the function part of the location.
    EXPECT_NE(strContent.find("TestBody"), std::string::npos) << strContent;
    EXPECT_EQ(strContent.find("after close"), std::string::npos) << strContent;
}

TEST_F(LogOutput, StandardErrorWhenAskedFor) {
    ::setenv("CORVEL_LOG_STDERR", "1", 1);
    ::testing::internal::CaptureStderr();
    {
        // Constructed after the capture of standard error starts and destroyed before the captured
        // text is taken, so the capture covers the logger's whole life.
        CLog log;
        log.Fatal("zr", "database check failed", LOG4CXX_LOCATION);
    }
    const std::string strErr = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(strErr.find("FATAL"), std::string::npos) << strErr;
    EXPECT_NE(strErr.find("zr - database check failed"), std::string::npos) << strErr;
}

// Both switches are set at once, which shows that "off" wins over the request for standard error.
// Not even the log folder is created.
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

// A server text with a line of its own in it stays inside its one line, in the file and on
// standard error alike; multibyte texts reach both byte for byte.
TEST_F(LogOutput, FileAndStandardErrorGetOneLinePerCallWithTextsUnchanged) {
    ::setenv("CORVEL_LOG_STDERR", "1", 1);
    // Holds a byte pair that is not valid UTF-8, a UTF-8 letter and a newline followed by what
    // looks like a log line of its own.
    const std::string strText = "post \xD6\xD0 caf\xC3\xA9\n2026-01-01 00:00:00.000 [1] FATAL zr - InitDatabase error";
    // The closing " (" opens the location, so a match proves that the whole text and the location
    // share one line.
    const std::string strLogged = "mrb - post \xD6\xD0 caf\xC3\xA9\\n2026-01-01 00:00:00.000 [1] FATAL zr - InitDatabase error (";
    ::testing::internal::CaptureStderr();
    {
        CLog log;
        log.Info("mrb", strText.c_str(), LOG4CXX_LOCATION);
        log.Info("mrb", "next", LOG4CXX_LOCATION);
    }
    const std::string strErr = ::testing::internal::GetCapturedStderr();
    for (const std::string& strOutput : {ReadLogFile(), strErr}) {
        const std::vector<std::string> vecLines = SplitLines(strOutput);
        // Two calls must give two lines; an unescaped newline in the first text would give three.
        ASSERT_EQ(vecLines.size(), 2u) << strOutput;
        EXPECT_NE(vecLines[0].find(strLogged), std::string::npos) << vecLines[0];
        EXPECT_NE(vecLines[1].find("mrb - next ("), std::string::npos) << vecLines[1];
    }
}

// Each file rolls when a line finds it at the limit or over, so it passes the limit by less
// than one line, and only the newest kOldFiles old files stay.
TEST_F(LogOutput, FolderStaysWithinItsFilesAfterWritingFarPastThem) {
    // A small limit makes the files roll many times in little output.
    const size_t nLimit = 16 * 1024;
    ::setenv("CORVEL_LOG_MAX_BYTES", std::to_string(nLimit).c_str(), 1);
    // The old files plus the live one: with the names expected below, 5 + 1 = 6.
    const size_t nFiles = static_cast<size_t>(CLog::kOldFiles) + 1;
    const std::string strFiller(300, 'x');
    size_t nWritten = 0;
    int iLines = 0;
    {
        CLog log;
        // Four times what the folder may hold: 4 * 6 * 16384 = 393216 bytes, or about 1270 lines,
        // so the earliest files must have been dropped.
        while (nWritten < 4 * nFiles * nLimit) {
            const std::string strText = "line " + std::to_string(iLines++) + " " + strFiller;
            log.Info("mrb", strText.c_str(), LOG4CXX_LOCATION);
            // Counts the texts alone. Time, level, module and location come on top, so the files
            // receive more than this sum.
            nWritten += strText.size();
        }
    }
    ::unsetenv("CORVEL_LOG_MAX_BYTES");

    size_t nLongestLine = 0;
    size_t nFolderBytes = 0;
    std::vector<std::string> vecNames;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir / "log")) {
        vecNames.push_back(entry.path().filename().string());
        const std::string strContent = ReadFile(entry.path());
        nFolderBytes += strContent.size();
        for (const std::string& strLine : SplitLines(strContent)) {
            // Adds back the newline that SplitLines drops.
            nLongestLine = std::max(nLongestLine, strLine.size() + 1);
        }
    }
    std::sort(vecNames.begin(), vecNames.end());
    EXPECT_EQ(vecNames, std::vector<std::string>({"corvel.log", "corvel.log.1", "corvel.log.2", "corvel.log.3",
                                                  "corvel.log.4", "corvel.log.5"}));
    // Each of the six files may pass the limit by less than one line, so the sum is bounded by six
    // times the limit plus the longest line.
    EXPECT_LE(nFolderBytes, nFiles * (nLimit + nLongestLine));
    for (const std::string& strName : vecNames) {
        EXPECT_LT(ReadLogFile(strName).size(), nLimit + nLongestLine) << strName;
        // An old file was rolled only because it had reached the limit. The live file may have
        // just begun, but it holds at least the line that caused the last roll.
        EXPECT_GE(ReadLogFile(strName).size(), strName == "corvel.log" ? 1 : nLimit) << strName;
    }
    // The newest line is in the live file; the first lines went with the oldest file.
    EXPECT_NE(ReadLogFile().find("mrb - line " + std::to_string(iLines - 1) + " "), std::string::npos);
    EXPECT_NE(ReadLogFile("corvel.log.5").find("mrb - line "), std::string::npos);
    for (const std::string& strName : vecNames) {
        EXPECT_EQ(ReadLogFile(strName).find("mrb - line 0 "), std::string::npos) << strName;
    }
}

TEST_F(LogOutput, DefaultLimitIsTenMebibytes) {
    // The fixture's constructor has cleared the variable; with it set, the test would measure that
    // limit and not the built-in one.
    ASSERT_EQ(std::getenv("CORVEL_LOG_MAX_BYTES"), nullptr);
    const std::string strFiller(4000, 'y');
    {
        CLog log;
        // Goes 64 KiB past the limit, enough for one roll and far too little for a second, hence
        // corvel.log.1 but no corvel.log.2.
        for (size_t nWritten = 0; nWritten < CLog::kMaxFileBytes + 64 * 1024; nWritten += strFiller.size()) {
            log.Info("mrb", strFiller.c_str(), LOG4CXX_LOCATION);
        }
    }
    const uintmax_t nRolled = std::filesystem::file_size(m_dir / "log" / "corvel.log.1");
    EXPECT_GE(nRolled, CLog::kMaxFileBytes);
    // A line here is 4000 bytes of text plus its prefix and location, so 8 KiB leaves room for the
    // one line that crosses the limit.
    EXPECT_LT(nRolled, CLog::kMaxFileBytes + 8 * 1024);
    EXPECT_FALSE(std::filesystem::exists(m_dir / "log" / "corvel.log.2"));
}

// Runs the log child with the given arguments, with the environment's CORVEL_ settings
// replaced by vecEnvExtra and its standard output and error in the given files. Answers the
// child's wait status, or -1 when it could not be run.
int RunLogChild(const std::vector<std::string>& vecArgs, const std::vector<std::string>& vecEnvExtra,
                const std::filesystem::path& outPath, const std::filesystem::path& errPath) {
    // Starts from this process's environment so that the child keeps things such as its library
    // path, but drops the CORVEL_ entries: an inherited CORVEL_LOG_OFF would silence the child.
    std::vector<std::string> vecEnv;
    for (char** ppEnv = environ; *ppEnv != nullptr; ++ppEnv) {
        const std::string strEntry = *ppEnv;
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the entry begins with CORVEL_.
        if (strEntry.rfind("CORVEL_", 0) != 0) {
            vecEnv.push_back(strEntry);
        }
    }
    vecEnv.insert(vecEnv.end(), vecEnvExtra.begin(), vecEnvExtra.end());
    // The pointers are taken once vecEnv is complete, since adding to it could move the strings.
    // vecEnv must outlive the spawn, and the null entry marks the end of the list.
    std::vector<char*> vecEnvPointers;
    for (std::string& strEntry : vecEnv) {
        vecEnvPointers.push_back(&strEntry[0]);
    }
    vecEnvPointers.push_back(nullptr);
    std::string strProgram = CORVEL_LOG_CHILD_PATH;
    // The program's path comes first as argv[0]; the child looks for its mode in argv[1].
    std::vector<std::string> vecArgv{strProgram};
    vecArgv.insert(vecArgv.end(), vecArgs.begin(), vecArgs.end());
    std::vector<char*> vecArgPointers;
    for (std::string& strArg : vecArgv) {
        vecArgPointers.push_back(&strArg[0]);
    }
    vecArgPointers.push_back(nullptr);
    // These actions are carried out in the child before the program starts, so this process's own
    // output stays where it was.
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    // Answers an error number, 0 for success. The pid means something only on success, and the
    // test below skips waitpid otherwise.
    const int iSpawn = ::posix_spawn(&pid, strProgram.c_str(), &actions, nullptr, vecArgPointers.data(),
                                     vecEnvPointers.data());
    ::posix_spawn_file_actions_destroy(&actions);
    int iStatus = 0;
    if (iSpawn != 0 || ::waitpid(pid, &iStatus, 0) != pid) {
        return -1;
    }
    // The raw status: callers must check WIFEXITED before they take an exit code, since a child
    // ended by a signal has none.
    return iStatus;
}

// A folder of its own for one child run, removed afterwards.
class LogChildProcess : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the X characters in place with the name it
        // made.
        char szDir[] = "/tmp/corvel-child-XXXXXX";
        ASSERT_NE(::mkdtemp(szDir), nullptr);
        m_dir = szDir;
    }
    void TearDown() override {
        std::error_code error;
        std::filesystem::remove_all(m_dir, error);
    }
    std::filesystem::path m_dir;
};

// The process's own logger, made where its folder cannot be made: a data folder whose "log"
// is a plain file stops root as well as anyone else. Its lines, the Fatal one included, go to
// standard error after the line that says why.
TEST_F(LogChildProcess, WithoutALogFolderWritesItsLinesOnStandardError) {
    { std::ofstream(m_dir / "log") << "a plain file"; }
    ASSERT_TRUE(std::filesystem::is_regular_file(m_dir / "log"));
    const std::filesystem::path errPath = m_dir / "stderr.txt";
    // Neither CORVEL_LOG_STDERR nor CORVEL_LOG_OFF is passed, so what reaches standard error is
    // the logger's own fallback.
    const int iStatus = RunLogChild({}, {"CORVEL_EXE_DIR=" + m_dir.string() + "/"}, m_dir / "stdout.txt", errPath);
    ASSERT_TRUE(iStatus != -1 && WIFEXITED(iStatus)) << iStatus;
    EXPECT_EQ(WEXITSTATUS(iStatus), 0);

    const std::vector<std::string> vecLines = SplitLines(ReadFile(errPath));
    // The reason for the fallback, then the child's two lines.
    ASSERT_EQ(vecLines.size(), 3u) << ReadFile(errPath);
    EXPECT_NE(vecLines[0].find("ERROR corvel - cannot write the log file \"" + m_dir.string() +
                               "/log/corvel.log\": Not a directory; log lines go to standard error"),
              std::string::npos)
        << vecLines[0];
    // Two spaces after INFO: the level is padded to the five characters of ERROR and FATAL.
    EXPECT_NE(vecLines[1].find("INFO  mrb - connected to the child's server"), std::string::npos) << vecLines[1];
    EXPECT_NE(vecLines[2].find("FATAL zr - InitDatabase error, msg: the child's reason"), std::string::npos)
        << vecLines[2];
    // The logger must not have replaced the file that stood in its way.
    EXPECT_TRUE(std::filesystem::is_regular_file(m_dir / "log"));
}

// The logger and the notification loop outlive every exit handler: code that logs or posts
// after theirs have run (the output closed, the loop stopped) reaches no freed object. The
// late line goes nowhere; the late task is deleted without running.
TEST_F(LogChildProcess, LoggingAndPostingAfterTheExitHandlersIsHarmless) {
    const std::filesystem::path outPath = m_dir / "stdout.txt";
    const std::filesystem::path errPath = m_dir / "stderr.txt";
    // Standard error is asked for so that the line from main shows up there; without it, the
    // absence of the late line would prove nothing.
    const int iStatus = RunLogChild({"at-exit"}, {"CORVEL_EXE_DIR=" + m_dir.string() + "/", "CORVEL_LOG_STDERR=1"},
                                    outPath, errPath);
    ASSERT_TRUE(iStatus != -1 && WIFEXITED(iStatus)) << iStatus << "\n" << ReadFile(errPath);
    EXPECT_EQ(WEXITSTATUS(iStatus), 0) << ReadFile(errPath);
    // The order matters: the refused task is deleted inside PostTask, so its destructor prints
    // before the caller reports the refusal.
    EXPECT_EQ(ReadFile(outPath), "late task deleted unrun\nlate post refused\n");
    const std::string strErr = ReadFile(errPath);
    EXPECT_NE(strErr.find("child - logged in main"), std::string::npos) << strErr;
    EXPECT_EQ(strErr.find("logged at exit"), std::string::npos) << strErr;
}

}  // namespace
