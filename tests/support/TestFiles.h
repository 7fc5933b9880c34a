#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

// Files the program wrote, read whole; empty when missing or unreadable.
namespace TestFiles {

inline QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The text of kovrel.log in `folder` (a data folder or the log's own folder).
inline QString logOf(const QString& folder)
{
    return QString::fromUtf8(bytesOf(QDir(folder).filePath(QStringLiteral("kovrel.log"))));
}

} // namespace TestFiles
