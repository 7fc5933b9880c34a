#include "core/AppLog.h"

#include <QDir>
#include <QTime>
#include <QVariant>

#include <cstdio>

namespace {

// Enough for the settings notes of one start-up; more would be a loop, not a start.
constexpr qsizetype kMaxEarlyLines = 200;

// A dynamic property: the window carries it, and nothing needs to know the window's class.
constexpr const char* kLearnerProperty = "kovrelLogLearner";

QString forLearner(const QObject* from, const QString& line)
{
    const QString learner = AppLog::learnerOf(from);
    return learner.isEmpty() ? line : QStringLiteral("[%1] %2").arg(learner, line);
}

bool breaksLine(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029;
}

// C0, DEL and C1: what a terminal or a log viewer may act on.
bool isControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

} // namespace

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
    m_openFailed = false;
    if (m_early.isEmpty() || !ensureOpen())
        return;
    for (const QByteArray& line : std::as_const(m_early))
        m_file.write(line);
    m_early.clear();
    m_file.flush();
}

// Opened at the first line: a run that has nothing to say leaves no file behind.
bool AppLog::ensureOpen()
{
    if (m_file.isOpen())
        return true;
    if (m_file.fileName().isEmpty() || m_openFailed)
        return false;
    if (!openPrivate()) {
        m_openFailed = true;
        note(QStringLiteral("log file not writable: %1").arg(m_file.errorString()));
        return false;
    }
    return true;
}

bool AppLog::openPrivate()
{
    // Created 0600 and set so again: an older file may have been made with the umask.
    if (!m_file.open(QIODevice::Append | QIODevice::Text, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    m_file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

void AppLog::status(const QString& text)
{
    write(text);
}

void AppLog::message(const QString& text)
{
    write(QStringLiteral("message: ") + text);
}

void AppLog::note(const QString& text)
{
    write(QStringLiteral("note: ") + text);
}

void AppLog::status(const QObject* from, const QString& text)
{
    write(forLearner(from, text));
}

void AppLog::message(const QObject* from, const QString& text)
{
    write(forLearner(from, QStringLiteral("message: ") + text));
}

void AppLog::note(const QObject* from, const QString& text)
{
    write(forLearner(from, QStringLiteral("note: ") + text));
}

void AppLog::setLearner(QObject* scope, const QString& learner)
{
    scope->setProperty(kLearnerProperty, learner.isEmpty() ? QVariant() : QVariant(learner));
}

QString AppLog::learnerOf(const QObject* from)
{
    for (const QObject* o = from; o; o = o->parent()) {
        const QVariant learner = o->property(kLearnerProperty);
        if (learner.isValid())
            return learner.toString();
    }
    return {};
}

QString AppLog::terminalSafe(const QString& text)
{
    QString safe;
    safe.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        const bool lineEnd
            = c == u'\n' || (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'));
        if (isControl(c) && !lineEnd)
            safe += QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
        else
            safe += QChar(c);
    }
    return safe;
}

QString AppLog::oneLine(const QString& text)
{
    QString flat;
    flat.reserve(std::min(text.size(), kMaxLineChars) + 32);
    qsizetype i = 0;
    for (; i < text.size() && flat.size() < kMaxLineChars; ++i) {
        const char16_t c = text.at(i).unicode();
        if (breaksLine(c)) {
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            flat += QLatin1String(" / ");
        } else if (isControl(c)) {
            flat += QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
        } else {
            flat += QChar(c);
        }
    }
    if (i < text.size() && !flat.isEmpty() && flat.back().isHighSurrogate()) {
        flat.chop(1);
        --i;
    }
    if (i < text.size())
        flat += QStringLiteral(" [… %1 more characters]").arg(text.size() - i);
    return flat;
}

void AppLog::write(const QString& text)
{
    const QByteArray line = (QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz")) + QLatin1Char(' ')
        + oneLine(text) + QLatin1Char('\n'))
                                .toUtf8();
    if (m_echo) {
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        std::fflush(stdout);
    }
    if (ensureOpen()) {
        rotateIfFull();
        m_file.write(line);
        m_file.flush();
    } else if (m_file.fileName().isEmpty() && m_early.size() < kMaxEarlyLines) {
        m_early << line;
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
    m_openFailed = !openPrivate();
}
