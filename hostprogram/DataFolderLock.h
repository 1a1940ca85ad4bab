#pragma once

#include <QString>

// Keeps other host programs off a data folder while this one uses it, since two of them would
// share the plug-in's database file unawares. The lock is the system's (flock on
// "tamber-host.lock" in the folder), so it goes with the process however that ends.
class CDataFolderLock {
public:
    static constexpr const char* kFileName = "tamber-host.lock";

    CDataFolderLock();
    ~CDataFolderLock();
    CDataFolderLock(const CDataFolderLock&) = delete;
    CDataFolderLock& operator=(const CDataFolderLock&) = delete;

    // False with a message for the user when another process holds the folder or the lock
    // file cannot be made. Held until the object goes.
    bool Lock(const QString& strFolder, QString& strError);

private:
    int m_iFile;
};
