#pragma once

// The plug-in's database for engine tests: made through the host's check, as the plug-in
// makes it at start-up, in the test process's own data folder.

#include <string>

#include "peltrix/SQLite3Conn.h"

namespace TamberTest {

// Runs the host's check of the database "UpgradeServer"; false with the reason on failure.
bool CheckPluginDatabase(std::string* pstrReason = nullptr);

// The database file the plug-in's connection opens.
std::string PluginDatabasePath();

// Empties both tables through a connection of its own.
void ClearPluginDatabase();

// Holds the plug-in database through a connection of its own, as another process would, until
// released or destroyed: a read lock keeps a commit from its lock, a write lock keeps every
// write from its lock, an exclusive lock keeps every statement, reads included, from the file.
class CPluginDatabaseLock {
public:
    enum Kind { kRead, kWrite, kExclusive };

    explicit CPluginDatabaseLock(Kind eKind);
    ~CPluginDatabaseLock();
    CPluginDatabaseLock(const CPluginDatabaseLock&) = delete;
    CPluginDatabaseLock& operator=(const CPluginDatabaseLock&) = delete;

    // May be called from another thread than the one that took the lock, but only from one.
    void Release();

private:
    Peltrix::CSQLite3Conn m_conn;
    bool m_bReleased = false;
};

}  // namespace TamberTest
