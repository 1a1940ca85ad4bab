// Servers stored by one process of the plug-in are those of the next.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "corvel/FileUtil.h"

extern char** environ;

namespace {

// Runs the tool with the commands in a data folder of its own; its standard output lines.
std::vector<std::string> RunStart(const std::string& strDataDir, const std::vector<std::string>& vecCommands) {
    // The argv pointers taken below point into these strings, so the list has to be complete
    // first: a later insertion could move the strings and leave the pointers dangling.
    std::vector<std::string> vecArgs = {TAMBER_STORE_TOOL};
    vecArgs.insert(vecArgs.end(), vecCommands.begin(), vecCommands.end());
    std::vector<char*> vecArgv;
    for (std::string& strArg : vecArgs) {
        vecArgv.push_back(&strArg[0]);
    }
    vecArgv.push_back(nullptr);
    // The folder variable is put in first and any inherited value of it is skipped in the loop, so
    // the child sees exactly one setting and cannot pick up the parent's folder.
    std::vector<std::string> vecEnv = {std::string(Corvel::FileUtil::kExeDirEnv) + "=" + strDataDir};
    for (char** ppszVar = environ; *ppszVar != nullptr; ++ppszVar) {
        if (std::string(*ppszVar).rfind(std::string(Corvel::FileUtil::kExeDirEnv) + "=", 0) != 0) {
            vecEnv.push_back(*ppszVar);
        }
    }
    std::vector<char*> vecEnvp;
    for (std::string& strVar : vecEnv) {
        vecEnvp.push_back(&strVar[0]);
    }
    vecEnvp.push_back(nullptr);

    int aiPipe[2];
    EXPECT_EQ(pipe(aiPipe), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, aiPipe[1], STDOUT_FILENO);
    // The child writes through its standard output and has no use for the read end.
    posix_spawn_file_actions_addclose(&actions, aiPipe[0]);
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, vecArgv[0], &actions, nullptr, vecArgv.data(), vecEnvp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write end before reading. While it stayed open, read would never
    // report the end of the output and the loop below would hang.
    close(aiPipe[1]);
    std::string strOutput;
    char szBuffer[1024];
    // The output is read to its end before waitpid. Waiting first could deadlock, with the child
    // blocked on a full pipe and the parent blocked on the child.
    for (ssize_t nRead; (nRead = read(aiPipe[0], szBuffer, sizeof(szBuffer))) > 0;) {
        strOutput.append(szBuffer, static_cast<size_t>(nRead));
    }
    close(aiPipe[0]);
    int iStatus = 0;
    waitpid(pid, &iStatus, 0);
    EXPECT_TRUE(WIFEXITED(iStatus) && WEXITSTATUS(iStatus) == 0) << strOutput;

    std::vector<std::string> vecLines;
    // Only text closed by a newline counts as a line: "a\nb\nc" gives "a" and "b", and the
    // unfinished "c" is left out.
    for (size_t nStart = 0, nEnd; (nEnd = strOutput.find('\n', nStart)) != std::string::npos; nStart = nEnd + 1) {
        vecLines.push_back(strOutput.substr(nStart, nEnd - nStart));
    }
    return vecLines;
}

// "Name|Address|Port|AutoAdded" of a printed line, without its GUID.
std::string WithoutGuid(const std::string& strLine) { return strLine.substr(strLine.find('|') + 1); }

TEST(PersistenceTest, ServersOfOneProcessAreFoundByTheNext) {
    const std::string strDataDir = Corvel::FileUtil::GetCurExeDirUtf8() + "persistence/";
    std::filesystem::create_directories(strDataDir);

    const std::vector<std::string> vecFirst = RunStart(strDataDir, {});
    ASSERT_EQ(vecFirst.size(), 1u);
    EXPECT_EQ(WithoutGuid(vecFirst[0]), "127.0.0.1|127.0.0.1|8090|1");
    // Found again, not added a second time.
    EXPECT_EQ(RunStart(strDataDir, {}), vecFirst);

    // The commands run in order within one process, so the new server already exists when
    // delete-auto runs and survives because it was not added automatically. The apostrophe in its
    // name checks that quotes come through storage unchanged.
    const std::vector<std::string> vecSecond = RunStart(strDataDir, {"add:Ann's server:10.0.0.1:80", "delete-auto"});
    ASSERT_EQ(vecSecond.size(), 1u);
    EXPECT_EQ(WithoutGuid(vecSecond[0]), "Ann's server|10.0.0.1|80|0");

    // The removed local server stays removed, also once the table is empty again.
    EXPECT_EQ(RunStart(strDataDir, {}), vecSecond);
    // The GUID is the text before the first bar. Its usual form has 32 hex digits and 4 hyphens,
    // hence 36 characters.
    const std::string strUserGuid = vecSecond[0].substr(0, vecSecond[0].find('|'));
    EXPECT_EQ(strUserGuid.size(), 36u);
    std::filesystem::remove_all(strDataDir);
}

}  // namespace
