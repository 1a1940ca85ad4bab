// Logs through the process's own logger, as the host does.
// Without arguments: two lines, for the test that looks at where they go when the log folder
// cannot be made.
// "at-exit": a line from main, then a line and a post to the notification loop from an exit
// handler that runs after those of the logger and the loop; it prints on standard output what
// became of the late post.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "corvel/Log.h"
#include "corvel/MessageLoopForNotify.h"

namespace {

Corvel::details::CLog& Logger() { return Corvel::CSingleton<Corvel::details::CLog>::Instance(); }
Corvel::CMessageLoopForNotify& NotifyLoop() { return Corvel::CSingleton<Corvel::CMessageLoopForNotify>::Instance(); }

class CLateTask : public Corvel::CTask {
public:
    ~CLateTask() override {
        std::fputs(m_bRun ? "late task run\n" : "late task deleted unrun\n", stdout);
        std::fflush(stdout);
    }
    void Run() override { m_bRun = true; }

private:
    bool m_bRun = false;
};

void UseAtExit() {
    Logger().Error("child", "logged at exit", LOG4CXX_LOCATION);
    const bool bPosted = NotifyLoop().PostTask(new CLateTask);
    std::fputs(bPosted ? "late post accepted\n" : "late post refused\n", stdout);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "at-exit") == 0) {
        // Registered before the singletons exist, so it runs after their own exit handlers.
        std::atexit(UseAtExit);
        Logger().Info("child", "logged in main", LOG4CXX_LOCATION);
        NotifyLoop().Start();
        return 0;
    }
    Logger().Info("mrb", "connected to the child's server", LOG4CXX_LOCATION);
    Logger().Fatal("zr", "InitDatabase error, msg: the child's reason", LOG4CXX_LOCATION);
    return 0;
}
