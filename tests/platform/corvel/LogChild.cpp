// Logs two lines through the process's own logger, as the host does, for the test that looks
// at where they go when the log folder cannot be made.
#include "corvel/Log.h"

int main() {
    Corvel::details::CLog& log = Corvel::CSingleton<Corvel::details::CLog>::Instance();
    log.Info("mrb", "connected to the child's server", LOG4CXX_LOCATION);
    log.Fatal("zr", "InitDatabase error, msg: the child's reason", LOG4CXX_LOCATION);
    return 0;
}
