#include "core/DataFolder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <sys/stat.h>

QString DataFolder::path(const QString& option)
{
    const QString dir = option.isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
            + QStringLiteral("/pelmar/kovrel_201501")
        : option;
    return QDir::cleanPath(QDir(dir).absolutePath()) + QLatin1Char('/');
}

void DataFolder::create(const QString& dataDir)
{
    const QStringList parts = QDir::cleanPath(dataDir).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString path;
    for (const QString& part : parts) {
        path += QLatin1Char('/') + part;
        ::mkdir(QFile::encodeName(path).constData(), 0700);
    }
}

QString DataFolder::storePath(const QString& dataDir)
{
    return dataDir + QStringLiteral("dbase.fgb");
}

QString DataFolder::helpPath(const QString& dataDir)
{
    return dataDir + QStringLiteral("教程.html");
}
