/*
 * Wraps a lock file in the data folder. take() tries once and remembers who holds the lock;
 * holderText() then words the failure from the lock's last error, so it makes sense only after a
 * take() that failed.
 */
#include "core/FolderLock.h"

FolderLock::FolderLock(const QString& dataDir)
    : m_lock(pathIn(dataDir))
{
    // Only a dead holder makes a lock stale, however long a night lasts.
    m_lock.setStaleLockTime(0);
}

QString FolderLock::pathIn(const QString& dataDir)
{
    return dataDir + QStringLiteral("kovrel.lock");
}

FolderLock::Taken FolderLock::take()
{
    // A timeout of 0 makes a single attempt, without waiting for the holder to finish.
    if (m_lock.tryLock(0))
        return Taken::Held;
    if (m_lock.error() != QLockFile::LockFailedError)
        return Taken::Unwritable;
    QString application;
    // The holder may let go before its details are read; process number 0 then means unknown, and
    // holderText() leaves it out.
    if (!m_lock.getLockInfo(&m_holderPid, &m_holderHost, &application))
        m_holderPid = 0;
    return Taken::Busy;
}

QString FolderLock::holderText() const
{
    switch (m_lock.error()) {
    case QLockFile::LockFailedError:
        if (m_holderPid > 0)
            return QStringLiteral("kovrel process %1 on %2 studies from it")
                .arg(m_holderPid)
                .arg(m_holderHost);
        return QStringLiteral("another kovrel process studies from it");
    case QLockFile::PermissionError:
        return QStringLiteral("its lock file %1 cannot be written").arg(m_lock.fileName());
    default:
        return QStringLiteral("its lock file %1 cannot be taken").arg(m_lock.fileName());
    }
}
