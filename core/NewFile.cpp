/*
 * Creates files in two steps: the content is built under a temporary name in the target's folder,
 * then given its final name by an operation that fails if the name is taken. write() does both
 * steps for bytes in memory; callers that build the content themselves use makeTemp() and place().
 * removeStaleTemps() clears what an interrupted run left behind.
 */
#include "core/NewFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

LogText failure(const QString& path, int err)
{
    return LogText::composed(
        QT_TRANSLATE_NOOP("Log", "无法写入文件 %1：%2"), path, QString::fromLocal8Bit(std::strerror(err)));
}

bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        // write() may take only part of the bytes, so the loop continues from where it stopped.
        done += n;
    }
    // The data must reach the disk before place() gives it the final name, or a crash could leave
    // a truncated file there.
    return ::fsync(fd) == 0;
}

} // namespace

namespace NewFile {

bool exists(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

Result<QString> makeTemp(const QString& target)
{
    const QFileInfo info(target);
    // Same folder as the target, because links and renames do not cross file systems.
    // removeStaleTemps() recognizes this name pattern, so change both together.
    QByteArray pattern = QFile::encodeName(
        info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
    const int fd = ::mkstemp(pattern.data()); // mode 0600
    if (fd < 0)
        return Failed(failure(target, errno));
    ::close(fd);
    return QFile::decodeName(pattern);
}

Result<Placed> place(const QString& temp, const QString& target)
{
    const QByteArray from = QFile::encodeName(temp);
    const QByteArray to = QFile::encodeName(target);
    int rc = ::link(from.constData(), to.constData());
    // Saved now because the unlink below can overwrite errno.
    int err = errno;
    // Some file systems have no hard links; a no-replace rename does the same there.
    if (rc != 0 && (err == EPERM || err == EOPNOTSUPP)) {
        rc = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
        err = errno;
    }
    ::unlink(from.constData());
    if (rc == 0)
        return Placed::Created;
    if (err == EEXIST)
        return Placed::Existed;
    return Failed(failure(target, err));
}

void removeStaleTemps(const QString& target, int minAgeSeconds)
{
    const QFileInfo info(target);
    const QString prefix = QStringLiteral(".") + info.fileName() + QStringLiteral(".");
    // mkstemp's six letters and digits, optionally with SQLite's journal behind them.
    static const QRegularExpression tail(QStringLiteral("^[A-Za-z0-9]{6}(-journal)?$"));
    const QDir dir(info.absolutePath());
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-minAgeSeconds);
    // For target "dbase.fgb", ".dbase.fgb.a1B2c3-journal" matches and ".dbase.fgb.old" does not.
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        if (!name.startsWith(prefix) || !tail.match(QStringView(name).mid(prefix.size())).hasMatch())
            continue;
        const QString path = dir.filePath(name);
        struct stat st;
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)
            || st.st_uid != ::geteuid())
            continue;
        // The age limit spares a file that another process may still be filling.
        if (QDateTime::fromSecsSinceEpoch(st.st_mtime, Qt::UTC) < before)
            ::unlink(QFile::encodeName(path).constData());
    }
}

Result<Placed> write(const QString& target, const QByteArray& bytes)
{
    // Only a shortcut: a file that appears after this check is still caught by place().
    if (exists(target))
        return Placed::Existed;
    const Result<QString> made = makeTemp(target);
    if (!made)
        return Failed(made.reason());
    const QString& temp = *made;
    const int fd = ::open(QFile::encodeName(temp).constData(), O_WRONLY | O_CLOEXEC);
    const bool written = fd >= 0 && writeAll(fd, bytes);
    const int err = errno;
    if (fd >= 0)
        ::close(fd);
    if (!written) {
        ::unlink(QFile::encodeName(temp).constData());
        return Failed(failure(target, err));
    }
    return place(temp, target);
}

} // namespace NewFile
