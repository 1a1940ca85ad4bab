/*
 * Takes an exclusive flock on a file in the data folder and keeps the descriptor open for as long
 * as the lock is wanted. The winner writes its process id into the file, and a later start that
 * finds the lock taken reads it back for its message.
 */
#include "DataFolderLock.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Enough for any process id and its line end.
const int kPidBytes = 24;

// The process id the holder wrote into the file, or 0.
long HolderPid(int iFile) {
    // The extra byte stays zero, so even a full read leaves a terminated string for strtol.
    char szText[kPidBytes + 1] = {};
    const ssize_t nRead = ::pread(iFile, szText, kPidBytes, 0);
    if (nRead <= 0) {
        return 0;
    }
    char* pszEnd = nullptr;
    const long lPid = std::strtol(szText, &pszEnd, 10);
    return pszEnd != szText && lPid > 0 ? lPid : 0;
}

}  // namespace

CDataFolderLock::CDataFolderLock() : m_iFile(-1) {}

CDataFolderLock::~CDataFolderLock() {
    // Closing the descriptor gives up the lock; the file itself stays in the folder.
    if (m_iFile >= 0) {
        ::close(m_iFile);
    }
}

bool CDataFolderLock::Lock(const QString& strFolder, QString& strError) {
    const QString strPath = QDir(strFolder).absoluteFilePath(kFileName);
    // There is no O_TRUNC, because a start that loses must not wipe the holder's process id.
    // O_CLOEXEC keeps the lock from passing to a program started with exec.
    const int iFile = ::open(QFile::encodeName(strPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (iFile < 0) {
        strError = QString("cannot make the lock file %1: %2").arg(strPath, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    if (::flock(iFile, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, since reading the file and closing it can change errno.
        const int iError = errno;
        const long lHolder = iError == EWOULDBLOCK ? HolderPid(iFile) : 0;
        ::close(iFile);
        if (iError != EWOULDBLOCK) {
            strError = QString("cannot lock %1: %2").arg(strPath, QString::fromLocal8Bit(std::strerror(iError)));
        } else {
            strError = QString("the data folder %1 is in use by another tamber-host%2; one host program per data "
                               "folder (--data-dir names another)")
                           .arg(QDir(strFolder).absolutePath(),
                                lHolder != 0 ? QString(" (process %1)").arg(lHolder) : QString());
        }
        return false;
    }
    // Only for the message of a second start; the lock itself is the flock.
    const std::string strPid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(iFile, 0) != 0 || ::pwrite(iFile, strPid.data(), strPid.size(), 0) < 0) {
        // The lock holds all the same.
    }
    m_iFile = iFile;
    return true;
}
