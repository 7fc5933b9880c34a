/*
 * Reads the ini file into a Settings value and writes back single keys. load() first checks that
 * the file can be read, then takes each value on its own: one that does not fit is noted in the
 * log and in `fallbacks`, and the default stays, so load() fails only for an unusable file. The
 * save functions change one key and report whether the write reached the file. If the environment
 * password is to be hidden from child processes, takePasswordFromEnvironment() moves it into
 * memory, where a later load() still finds it.
 */
#include "core/Settings.h"

#include "core/AppLog.h"

#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool Settings::plausibleHost(const QString& host)
{
    // QUrl would take user:password@ and blanks as parts of an address.
    if (host.isEmpty() || host.contains(QLatin1Char('@')) || host.contains(QLatin1Char(' ')))
        return false;
    const QUrl url(QStringLiteral("http://") + host + QStringLiteral("/"));
    // The path must be exactly the slash added above. For "example.org?x" that slash falls into
    // the query and the path is empty, so the host is refused; "example.org:8080" passes.
    return url.isValid() && !url.host().isEmpty() && url.path() == QLatin1String("/")
        && !host.contains(QLatin1Char('/'));
}

namespace {

// Empty until takePasswordFromEnvironment() has run; from then on it holds a value, even if the
// variable was not set.
std::optional<QByteArray>& takenPassword()
{
    static std::optional<QByteArray> taken;
    return taken;
}

QByteArray passwordFromEnvironment()
{
    return takenPassword() ? *takenPassword() : qgetenv("KOVREL_DB_PASSWORD");
}

} // namespace

void Settings::takePasswordFromEnvironment()
{
    // Copied before the variable is removed, so that processes started later do not inherit it.
    // Meant to be called once: a second call would find no variable and replace the copy with an
    // empty one.
    takenPassword() = qgetenv("KOVREL_DB_PASSWORD");
    qunsetenv("KOVREL_DB_PASSWORD");
}

namespace {

// The one place where a fallback is recorded, both for the caller in `fallbacks` and in the log.
// The text goes to both as it is, so it must not contain a password.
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

// Passes when the file is missing or a readable regular file. Checked before
// QSettings reads it: a FIFO would block the start for good, and QSettings
// takes an unreadable file for an empty one.
Result<void> usable(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (::stat(name.constData(), &st) != 0) {
        // No file yet is normal: every setting then has its default.
        if (errno == ENOENT || errno == ENOTDIR)
            return {};
        return Failed(QString::fromLocal8Bit(std::strerror(errno)));
    }
    if (!S_ISREG(st.st_mode))
        return Failed(QStringLiteral("not a regular file"));
    // Opening the file tests the real access rights. O_NONBLOCK keeps this from hanging if the
    // path has become a FIFO since the stat() above.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Failed(QString::fromLocal8Bit(std::strerror(errno)));
    ::close(fd);
    return {};
}

std::optional<bool> parseSwitch(const QString& text)
{
    const QString word = text.trimmed().toLower();
    if (word == QLatin1String("true") || word == QLatin1String("1"))
        return true;
    if (word == QLatin1String("false") || word == QLatin1String("0"))
        return false;
    return std::nullopt;
}

// true/false (or 1/0); anything else keeps the default.
void readSwitch(const QSettings& ini, Settings& s, const char* key, bool& value)
{
    // The current value serves as the default text, so a missing key parses back to itself and is
    // not reported as a fallback.
    const QString text
        = ini.value(QLatin1String(key), value ? QStringLiteral("true") : QStringLiteral("false")).toString();
    if (const std::optional<bool> on = parseSwitch(text))
        value = *on;
    else
        fallBack(s, key, text);
}

// A switch whose absence means something of its own.
void readOptionalSwitch(const QSettings& ini, Settings& s, const char* key, std::optional<bool>& value)
{
    // A missing key leaves `value` untouched, so the caller can tell "not set" from an explicit
    // false.
    if (!ini.contains(QLatin1String(key)))
        return;
    const QString text = ini.value(QLatin1String(key)).toString();
    if (const std::optional<bool> on = parseSwitch(text))
        value = *on;
    else
        fallBack(s, key, text);
}

// Whole portal minutes from 1 to a day; anything else keeps the default.
void readMinutes(const QSettings& ini, Settings& s, const char* key, int& value)
{
    const QString text = ini.value(QLatin1String(key), QString::number(value)).toString();
    bool ok = false;
    const int minutes = text.trimmed().toInt(&ok);
    // " 90 " is accepted; "0", "1441" and "1.5" are not.
    if (ok && minutes >= 1 && minutes <= 24 * 60)
        value = minutes;
    else
        fallBack(s, key, text);
}

} // namespace

QStringList Settings::defaultPresenceButtons()
{
    return { QStringLiteral("继续学习"), QStringLiteral("我还在"), QStringLiteral("继续观看"),
        QStringLiteral("继续"), QStringLiteral("确定") };
}

// Splits at ASCII and full-width commas alike, trims each part and drops empty ones and repeats,
// keeping the first order: "继续，确定, 继续," gives "继续" and "确定".
QStringList Settings::textList(const QString& text)
{
    QStringList texts;
    for (const QString& part :
        QString(text).replace(QChar(0xFF0C), QLatin1Char(',')).split(QLatin1Char(','))) {
        const QString t = part.trimmed();
        if (!t.isEmpty() && !texts.contains(t))
            texts << t;
    }
    return texts;
}

namespace {

Result<void> synced(QSettings& ini, const QString& path)
{
    // QSettings delays its writes, so an error shows in status() only after sync().
    ini.sync();
    if (ini.status() == QSettings::NoError)
        return {};
    return Failed(QStringLiteral("%1 cannot be written").arg(path));
}

// A list setting as one text, whether the file quotes it or not (QSettings
// hands an unquoted comma list back as a list).
QString joinedText(const QVariant& raw)
{
    return raw.typeId() == QMetaType::QStringList ? raw.toStringList().join(QLatin1Char(','))
                                                  : raw.toString();
}

// "x,y" in whole pixels, within what any screen could hold.
std::optional<QPoint> parsePlace(const QString& text)
{
    // Negative values are allowed, since a screen left of or above the main one has them:
    // "-1200,40" is valid.
    constexpr int farthest = 100000;
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 2)
        return std::nullopt;
    bool xOk = false;
    bool yOk = false;
    const int x = parts[0].trimmed().toInt(&xOk);
    const int y = parts[1].trimmed().toInt(&yOk);
    if (!xOk || !yOk || std::abs(x) > farthest || std::abs(y) > farthest)
        return std::nullopt;
    return QPoint(x, y);
}

} // namespace

Result<void> Settings::saveTrustedCertificates(const QString& path, const CertificateTrust& trust)
{
    QSettings ini(path, QSettings::IniFormat);
    // With nothing trusted the key is removed, and load() then skips it as absent. Otherwise
    // QSettings stores the list comma-separated, which load() joins into one text and splits
    // again.
    if (trust.list().isEmpty())
        ini.remove(QStringLiteral("portal/trustedCertificates"));
    else
        ini.setValue(QStringLiteral("portal/trustedCertificates"), trust.entries());
    return synced(ini, path);
}

Result<void> Settings::savePanelPlace(const QString& path, const QPoint& place)
{
    QSettings ini(path, QSettings::IniFormat);
    // Saved as one "x,y" text, the form parsePlace() reads.
    ini.setValue(QStringLiteral("ui/panelPosition"), QStringLiteral("%1,%2").arg(place.x()).arg(place.y()));
    return synced(ini, path);
}

QString Settings::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/pelmar/kovrel.ini");
}

Result<Settings> Settings::load(const QString& path)
{
    const Result<void> readable = usable(path);
    if (!readable)
        return Failed(readable.reason());
    Settings s;
    s.filePath = path;
    QSettings ini(path, QSettings::IniFormat);

    // The member's initial value is passed as the default here and below, so a missing key keeps
    // it.
    const QString portal = ini.value(QStringLiteral("portal/host"), s.portalHost).toString().trimmed();
    if (plausibleHost(portal))
        s.portalHost = portal;
    else
        fallBack(s, "portal/host", portal);

    const QString update = ini.value(QStringLiteral("update/host"), s.updateHost).toString().trimmed();
    // Unlike the portal host, an empty update host is accepted as a valid value.
    if (update.isEmpty() || plausibleHost(update))
        s.updateHost = update;
    else
        fallBack(s, "update/host", update);

    const QString updatePath = ini.value(QStringLiteral("update/path"), s.updatePath).toString().trimmed();
    if (updatePath.startsWith(QLatin1Char('/')) && !updatePath.contains(QLatin1Char(' ')))
        s.updatePath = updatePath;
    else
        fallBack(s, "update/path", updatePath);

    s.storePasswordChosen = ini.contains(QStringLiteral("store/password"));
    s.storePassword = ini.value(QStringLiteral("store/password"), s.storePassword).toString();
    // The password is settled in order: the file's, the built-in one if that is empty, then a
    // non-empty one from the environment over both. storePasswordChosen ends up true only when the
    // file or the environment supplied the password in use.
    if (s.storePassword.isEmpty()) {
        // Uses the overload without a raw value, as no password belongs in the log.
        fallBack(s, QStringLiteral("setting store/password is empty; using the default"));
        s.storePassword = builtInStorePassword();
        s.storePasswordChosen = false;
    }
    const QByteArray envPassword = passwordFromEnvironment();
    if (!envPassword.isEmpty()) {
        s.storePassword = QString::fromUtf8(envPassword);
        s.storePasswordChosen = true;
    }

    s.captionSuffix = ini.value(QStringLiteral("ui/captionSuffix"), s.captionSuffix).toString();
    s.makerPage = ini.value(QStringLiteral("ui/makerPage"), s.makerPage).toString().trimmed();
    const QString language = ini.value(QStringLiteral("ui/language")).toString().trimmed();
    if (language.isEmpty() || language == QLatin1String("zh") || language == QLatin1String("en"))
        s.language = language;
    else
        fallBack(s, "ui/language", language);

    const QString scaleText = ini.value(QStringLiteral("clock/timeScale"), QStringLiteral("1")).toString();
    bool ok = false;
    const double scale = scaleText.toDouble(&ok);
    // Zero and negative scales are refused here, so that the user is told; Clock would silently
    // take them as 1.
    if (ok && scale > 0 && scale <= 1000)
        s.timeScale = scale;
    else
        fallBack(s, "clock/timeScale", scaleText);

    if (ini.contains(QStringLiteral("ui/panelPosition"))) {
        const QString text = joinedText(ini.value(QStringLiteral("ui/panelPosition")));
        // An unreadable place leaves panelPlace empty, just as if none had been saved.
        s.panelPlace = parsePlace(text);
        if (!s.panelPlace)
            fallBack(s, "ui/panelPosition", text);
    }

    readOptionalSwitch(ini, s, "player/mute", s.muteMedia);
    readSwitch(ini, s, "player/answerQuestions", s.answerQuestions);
    if (ini.contains(QStringLiteral("player/presenceButtons"))) {
        const QString text = joinedText(ini.value(QStringLiteral("player/presenceButtons")));
        const QStringList buttons = textList(text);
        // A text of nothing but commas and blanks names no button, so the default list stays.
        if (buttons.isEmpty())
            fallBack(s, "player/presenceButtons", text);
        else
            s.presenceButtons = buttons;
    }
    if (ini.contains(QStringLiteral("portal/trustedCertificates"))) {
        const QString text = joinedText(ini.value(QStringLiteral("portal/trustedCertificates")));
        QStringList rejected;
        // Bad entries are reported one by one, and the good ones beside them still count.
        s.trustedCertificates = CertificateTrust::fromEntries(textList(text), &rejected);
        for (const QString& entry : rejected)
            fallBack(s, "portal/trustedCertificates", entry);
    }
    readMinutes(ini, s, "study/giveUpMinutes", s.giveUpMinutes);
    readSwitch(ini, s, "study/quickSwitch", s.quickSwitch);
    readSwitch(ini, s, "notify/runEnded", s.notify.runEnded);
    readSwitch(ini, s, "notify/courseFinished", s.notify.courseFinished);
    readSwitch(ini, s, "notify/reloginFailed", s.notify.reloginFailed);
    readSwitch(ini, s, "notify/portalAway", s.notify.portalAway);
    readMinutes(ini, s, "notify/portalAwayMinutes", s.notify.portalAwayMinutes);
    return s;
}

QString Settings::portalIndexUrl() const
{
    // portalHost may carry a port, which plausibleHost() lets through, so it is inserted
    // unchanged.
    return QStringLiteral("http://") + portalHost + QStringLiteral("/portal/index.action");
}
