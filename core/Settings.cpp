#include "core/Settings.h"

#include "core/AppLog.h"

#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool plausibleHost(const QString& host)
{
    if (host.isEmpty())
        return false;
    const QUrl url(QStringLiteral("http://") + host + QStringLiteral("/"));
    return url.isValid() && !url.host().isEmpty() && url.path() == QLatin1String("/")
           && !host.contains(QLatin1Char('/'));
}

void fallBack(Settings& s, const QString& text)
{
    s.fallbacks << text;
    AppLog::instance().note(text);
}

void fallBack(Settings& s, const char* key, const QString& raw)
{
    fallBack(s,
        QStringLiteral("setting %1 has an unusable value (%2); using the default")
            .arg(QLatin1String(key), raw));
}

// Empty when the file is missing or a readable regular file. Checked before
// QSettings reads it: a FIFO would block the start for good, and QSettings
// takes an unreadable file for an empty one.
QString unusable(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (::stat(name.constData(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? QString() : QString::fromLocal8Bit(std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("not a regular file");
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    ::close(fd);
    return {};
}

} // namespace

QString Settings::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/pelmar/kovrel.ini");
}

std::optional<Settings> Settings::load(const QString& path, QString* why)
{
    const QString problem = unusable(path);
    if (!problem.isEmpty()) {
        if (why)
            *why = problem;
        return std::nullopt;
    }
    Settings s;
    s.filePath = path;
    QSettings ini(path, QSettings::IniFormat);

    const QString portal = ini.value(QStringLiteral("portal/host"), s.portalHost).toString().trimmed();
    if (plausibleHost(portal))
        s.portalHost = portal;
    else
        fallBack(s, "portal/host", portal);

    const QString update = ini.value(QStringLiteral("update/host"), s.updateHost).toString().trimmed();
    if (update.isEmpty() || plausibleHost(update))
        s.updateHost = update;
    else
        fallBack(s, "update/host", update);

    const QString updatePath = ini.value(QStringLiteral("update/path"), s.updatePath).toString().trimmed();
    if (updatePath.startsWith(QLatin1Char('/')) && !updatePath.contains(QLatin1Char(' ')))
        s.updatePath = updatePath;
    else
        fallBack(s, "update/path", updatePath);

    s.storePassword = ini.value(QStringLiteral("store/password"), s.storePassword).toString();
    if (s.storePassword.isEmpty()) {
        fallBack(s, QStringLiteral("setting store/password is empty; using the default"));
        s.storePassword = Settings().storePassword;
    }
    const QByteArray envPassword = qgetenv("KOVREL_DB_PASSWORD");
    if (!envPassword.isEmpty())
        s.storePassword = QString::fromUtf8(envPassword);

    s.captionSuffix = ini.value(QStringLiteral("ui/captionSuffix"), s.captionSuffix).toString();
    s.makerPage = ini.value(QStringLiteral("ui/makerPage"), s.makerPage).toString().trimmed();

    const QString scaleText = ini.value(QStringLiteral("clock/timeScale"), QStringLiteral("1")).toString();
    bool ok = false;
    const double scale = scaleText.toDouble(&ok);
    if (ok && scale > 0 && scale <= 1000)
        s.timeScale = scale;
    else
        fallBack(s, "clock/timeScale", scaleText);

    const QString giveUpText = ini.value(QStringLiteral("study/giveUpMinutes"), QStringLiteral("30")).toString();
    const int giveUp = giveUpText.trimmed().toInt(&ok);
    if (ok && giveUp >= 1 && giveUp <= 24 * 60)
        s.giveUpMinutes = giveUp;
    else
        fallBack(s, "study/giveUpMinutes", giveUpText);

    const QString quickText = ini.value(QStringLiteral("study/quickSwitch"), QStringLiteral("false")).toString();
    const QString quick = quickText.trimmed().toLower();
    if (quick == QLatin1String("true") || quick == QLatin1String("1"))
        s.quickSwitch = true;
    else if (quick == QLatin1String("false") || quick == QLatin1String("0"))
        s.quickSwitch = false;
    else
        fallBack(s, "study/quickSwitch", quickText);
    return s;
}

QString Settings::portalIndexUrl() const
{
    return QStringLiteral("http://") + portalHost + QStringLiteral("/portal/index.action");
}
