/*
 * Asks the desktop over D-Bus to stay awake and remembers in m_via which service agreed. hold()
 * tries holdScreenSaver() first and holdLogind() after it; each sets m_via only once its service
 * has granted the request. release() undoes whichever one is held and goes back to Via::Nothing,
 * so that a later hold() can ask again.
 */
#include "ui/SleepInhibitor.h"

#include "core/AppLog.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace {

// A desktop service answers at once or not at all: the run must not wait on it.
constexpr int kCallTimeoutMs = 2000;

const QString kScreenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kScreenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");

QDBusMessage call(QDBusConnection bus, QDBusMessage message)
{
    // A missing bus becomes an error message here, so the callers' one test of the reply type
    // covers it along with timeouts and refusals.
    if (!bus.isConnected())
        return QDBusMessage::createError(QStringLiteral("org.freedesktop.DBus.Error.NoServer"), QString());
    return bus.call(message, QDBus::Block, kCallTimeoutMs);
}

} // namespace

SleepInhibitor::SleepInhibitor(QObject* parent)
    : QObject(parent)
{
}

SleepInhibitor::~SleepInhibitor()
{
    release();
}

void SleepInhibitor::hold(const QString& reason)
{
    // A second Inhibit would overwrite m_cookie, and the first request could then no longer be
    // withdrawn.
    if (m_via != Via::Nothing)
        return;
    // The || asks logind only after the ScreenSaver has failed, so at most one is held. Both calls
    // block: with neither answering, this can take up to 2 x 2000 ms.
    if (holdScreenSaver(reason) || holdLogind(reason)) {
        AppLog::instance().note(this,
            QStringLiteral("sleep inhibited through %1 while studying")
                .arg(m_via == Via::ScreenSaver ? QStringLiteral("the ScreenSaver service")
                                               : QStringLiteral("logind")));
        return;
    }
    if (!m_toldMissing) {
        m_toldMissing = true;
        AppLog::instance().note(this,
            QStringLiteral("no sleep inhibitor answered (freedesktop ScreenSaver, logind): the computer may "
                           "sleep during the run"));
    }
}

void SleepInhibitor::release()
{
    if (m_via == Via::ScreenSaver) {
        QDBusMessage unInhibit = QDBusMessage::createMethodCall(
            kScreenSaverService, kScreenSaverPath, kScreenSaverService, QStringLiteral("UnInhibit"));
        unInhibit << m_cookie;
        call(QDBusConnection::sessionBus(), unInhibit);
    }
    // Dropping the descriptor is all logind needs; after a ScreenSaver hold it is already empty.
    m_lock = QDBusUnixFileDescriptor();
    m_cookie = 0;
    m_via = Via::Nothing;
}

bool SleepInhibitor::holdScreenSaver(const QString& reason)
{
    QDBusMessage inhibit = QDBusMessage::createMethodCall(
        kScreenSaverService, kScreenSaverPath, kScreenSaverService, QStringLiteral("Inhibit"));
    inhibit << QStringLiteral("kovrel") << reason;
    const QDBusMessage reply = call(QDBusConnection::sessionBus(), inhibit);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
        return false;
    m_cookie = reply.arguments().first().toUInt();
    m_via = Via::ScreenSaver;
    return true;
}

bool SleepInhibitor::holdLogind(const QString& reason)
{
    QDBusMessage inhibit = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"),
        QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"),
        QStringLiteral("Inhibit"));
    // "block" holds sleep off for as long as the lock lives, where "delay" would only postpone it
    // briefly.
    inhibit << QStringLiteral("sleep:idle") << QStringLiteral("kovrel") << reason << QStringLiteral("block");
    const QDBusMessage reply = call(QDBusConnection::systemBus(), inhibit);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
        return false;
    const auto lock = reply.arguments().first().value<QDBusUnixFileDescriptor>();
    if (!lock.isValid())
        return false;
    // Must be kept in the member: the copies in the reply and in the local go away when this
    // function returns.
    m_lock = lock;
    m_via = Via::Logind;
    return true;
}
