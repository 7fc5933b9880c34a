#include "core/Settings.h"

#include "core/AppLog.h"

#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

namespace {

bool plausibleHost(const QString& host)
{
    if (host.isEmpty())
        return false;
    const QUrl url(QStringLiteral("http://") + host + QStringLiteral("/"));
    return url.isValid() && !url.host().isEmpty() && url.path() == QLatin1String("/")
           && !host.contains(QLatin1Char('/'));
}

void fallBack(const char* key, const QString& raw)
{
    AppLog::instance().note(QStringLiteral("setting %1 has an unusable value (%2); using the default")
                                .arg(QLatin1String(key), raw));
}

} // namespace

QString Settings::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/pelmar/kovrel.ini");
}

Settings Settings::load(const QString& path)
{
    Settings s;
    s.filePath = path;
    QSettings ini(path, QSettings::IniFormat);

    const QString portal = ini.value(QStringLiteral("portal/host"), s.portalHost).toString().trimmed();
    if (plausibleHost(portal))
        s.portalHost = portal;
    else
        fallBack("portal/host", portal);

    const QString update = ini.value(QStringLiteral("update/host"), s.updateHost).toString().trimmed();
    if (update.isEmpty() || plausibleHost(update))
        s.updateHost = update;
    else
        fallBack("update/host", update);

    const QString updatePath = ini.value(QStringLiteral("update/path"), s.updatePath).toString().trimmed();
    if (updatePath.startsWith(QLatin1Char('/')) && !updatePath.contains(QLatin1Char(' ')))
        s.updatePath = updatePath;
    else
        fallBack("update/path", updatePath);

    s.storePassword = ini.value(QStringLiteral("store/password"), s.storePassword).toString();
    if (s.storePassword.isEmpty()) {
        AppLog::instance().note(QStringLiteral("setting store/password is empty; using the default"));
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
        fallBack("clock/timeScale", scaleText);

    const QString giveUpText = ini.value(QStringLiteral("study/giveUpMinutes"), QStringLiteral("30")).toString();
    const int giveUp = giveUpText.trimmed().toInt(&ok);
    if (ok && giveUp >= 1 && giveUp <= 24 * 60)
        s.giveUpMinutes = giveUp;
    else
        fallBack("study/giveUpMinutes", giveUpText);
    return s;
}

QString Settings::portalIndexUrl() const
{
    return QStringLiteral("http://") + portalHost + QStringLiteral("/portal/index.action");
}

QString Settings::portalLoginUrl() const
{
    return QStringLiteral("http://") + portalHost + QStringLiteral("/portal/login.action");
}
