#include "ui/DesktopNotifier.h"

#include "core/AppLog.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QVariantMap>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
// A desktop service answers at once or not at all: the run must not wait on it long.
constexpr int kCallTimeoutMs = 2000;
// What the service shows a notification for; -1 would leave it to the desktop.
constexpr int kShowMs = -1;

bool switchedOn(const DesktopNotifier::Switches& s, DesktopNotifier::Kind kind)
{
    switch (kind) {
    case DesktopNotifier::Kind::RunEnded:
        return s.runEnded;
    case DesktopNotifier::Kind::CourseFinished:
        return s.courseFinished;
    case DesktopNotifier::Kind::ReloginFailed:
        return s.reloginFailed;
    case DesktopNotifier::Kind::PortalAway:
        return s.portalAway;
    }
    return false;
}

// A finished run or a failed login wants the user; a finished course does not.
uchar urgency(DesktopNotifier::Kind kind)
{
    return kind == DesktopNotifier::Kind::CourseFinished ? 0 : 1;
}

} // namespace

DesktopNotifier::DesktopNotifier(Switches switches, Fallback fallback, QObject* parent)
    : QObject(parent)
    , m_switches(switches)
    , m_fallback(std::move(fallback))
{
}

bool DesktopNotifier::notify(Kind kind, const QString& title, const QString& body)
{
    if (!switchedOn(m_switches, kind))
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        fallBack(kind, title, body, QStringLiteral("no session bus"));
        return true;
    }
    // A service that reads markup in the body must get a course name's "<" as text.
    if (!m_markup) {
        const QDBusReply<QStringList> capabilities = bus.call(
            QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("GetCapabilities")),
            QDBus::Block, kCallTimeoutMs);
        if (!capabilities.isValid()) {
            fallBack(kind, title, body, capabilities.error().message());
            return true;
        }
        m_markup = capabilities.value().contains(QLatin1String("body-markup"));
    }
    QDBusMessage message
        = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(urgency(kind)));
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("kovrel"));
    message << QStringLiteral("kovrel") << uint(0) << QStringLiteral("kovrel") << title
            << (*m_markup ? body.toHtmlEscaped() : body) << QStringList() << hints << kShowMs;
    // Waited for: a notice of the run's end must be out before the program exits with it.
    const QDBusReply<uint> shown = bus.call(message, QDBus::Block, kCallTimeoutMs);
    if (!shown.isValid()) {
        fallBack(kind, title, body, shown.error().message());
        return true;
    }
    emit delivered(kind, true);
    return true;
}

void DesktopNotifier::fallBack(Kind kind, const QString& title, const QString& body, const QString& why)
{
    if (m_fallback && m_fallback(title, body)) {
        if (!m_toldFallback) {
            m_toldFallback = true;
            AppLog::instance().note(this,
                QStringLiteral("no desktop notification service answered (%1): notices go to the tray")
                    .arg(why));
        }
        emit delivered(kind, false);
        return;
    }
    if (!m_toldNothing) {
        m_toldNothing = true;
        AppLog::instance().note(this,
            QStringLiteral("no desktop notification service answered (%1) and no tray icon is up: the status "
                           "bar alone tells")
                .arg(why));
    }
}
