#pragma once

#include <QLockFile>
#include <QString>

// One kovrel process studies from a data folder at a time: two would open
// every course twice and log in twice. The lock is a file in the folder held
// for the process's life; a process that died leaves a lock the next one takes.
class FolderLock {
public:
    explicit FolderLock(const QString& dataDir);

    enum class Taken {
        Held, // this process holds the folder now
        Busy, // another live process holds it
        Unwritable, // the lock file cannot be made (a read-only folder): nobody can hold it
    };
    Taken take();
    // Why take() failed: the holder's process number and host, or the file's error.
    QString holderText() const;
    qint64 holderPid() const { return m_holderPid; }

    static QString pathIn(const QString& dataDir); // dataDir + "kovrel.lock"

private:
    QLockFile m_lock;
    qint64 m_holderPid = 0;
    QString m_holderHost;
};
