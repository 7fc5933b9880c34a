/*
 * Builds the paths of the data folder and creates it. path() comes first: the other path functions
 * append straight to its result and rely on the trailing '/'.
 */
#include "core/DataFolder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

QString DataFolder::path(const QString& option)
{
    const QString dir = option.isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
            + QStringLiteral("/pelmar/kovrel_201501")
        : option;
    return QDir::cleanPath(QDir(dir).absolutePath()) + QLatin1Char('/');
}

Result<void> DataFolder::create(const QString& dataDir)
{
    const auto cannotMake = [](const QString& folder, int err) {
        return Failed(LogText::composed(QT_TRANSLATE_NOOP("Log", "无法建立数据文件夹 %1：%2"), folder,
            QString::fromLocal8Bit(std::strerror(err))));
    };
    const QString target = QDir::cleanPath(dataDir);
    QString path;
    // Makes one level at a time: "/home/a/data" tries "/home", "/home/a", then the whole. The
    // leading '/' is always put in front, so dataDir must be absolute, as path() returns it.
    for (const QString& part : target.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path += QLatin1Char('/') + part;
        // EEXIST is also the answer for a plain file of that name, so the checks after the loop
        // decide whether the target really is a folder.
        if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST)
            return cannotMake(path, errno);
    }
    const QByteArray folder = QFile::encodeName(target);
    struct stat st;
    if (::stat(folder.constData(), &st) != 0)
        return cannotMake(target, errno);
    if (!S_ISDIR(st.st_mode))
        return cannotMake(target, ENOTDIR);
    // Making files in a folder takes both write and search permission.
    if (::access(folder.constData(), W_OK | X_OK) != 0)
        return Failed(LogText::composed(QT_TRANSLATE_NOOP("Log", "数据文件夹 %1 不可写：%2"), target,
            QString::fromLocal8Bit(std::strerror(errno))));
    return {};
}

QString DataFolder::storePath(const QString& dataDir)
{
    return dataDir + QStringLiteral("dbase.fgb");
}

QString DataFolder::helpPath(const QString& dataDir)
{
    return dataDir + QStringLiteral("教程.html");
}

QString DataFolder::learnerProfilePath(const QString& dataDir, int learnerId)
{
    return dataDir + QStringLiteral("profiles/learner-%1/").arg(learnerId);
}
