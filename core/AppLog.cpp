#include "core/AppLog.h"

#include <QDir>
#include <QTime>

#include <cstdio>

AppLog& AppLog::instance()
{
    static AppLog log;
    return log;
}

void AppLog::openFile(const QString& dataDir)
{
    if (m_file.isOpen())
        m_file.close();
    m_file.setFileName(QDir(dataDir).filePath(QStringLiteral("kovrel.log")));
    if (!m_file.open(QIODevice::Append | QIODevice::Text))
        note(QStringLiteral("log file not writable: %1").arg(m_file.errorString()));
    else
        m_file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void AppLog::status(const QString& text) { write(text); }

void AppLog::message(const QString& text) { write(QStringLiteral("message: ") + text); }

void AppLog::note(const QString& text) { write(QStringLiteral("note: ") + text); }

void AppLog::write(const QString& text)
{
    // One message is one line, whatever line breaks the message holds.
    QString flat = text;
    flat.replace(QLatin1String("\r\n"), QLatin1String(" / "));
    flat.replace(QLatin1Char('\r'), QLatin1String(" / "));
    flat.replace(QLatin1Char('\n'), QLatin1String(" / "));
    const QByteArray line = (QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz"))
                             + QLatin1Char(' ') + flat + QLatin1Char('\n')).toUtf8();
    if (m_echo) {
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        std::fflush(stdout);
    }
    if (m_file.isOpen()) {
        rotateIfFull();
        m_file.write(line);
        m_file.flush();
    }
}

void AppLog::rotateIfFull()
{
    if (m_file.size() < m_maxBytes)
        return;
    const QString path = m_file.fileName();
    m_file.close();
    QFile::remove(path + QStringLiteral(".1"));
    QFile::rename(path, path + QStringLiteral(".1"));
    m_file.open(QIODevice::Append | QIODevice::Text);
}
