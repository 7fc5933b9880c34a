#pragma once

#include <QByteArray>
#include <QProcess>

// A session bus of the test's own (dbus-daemon, Debian package dbus-daemon),
// gone with the object; `address` is what DBUS_SESSION_BUS_ADDRESS takes.
class PrivateBus {
public:
    bool start()
    {
        m_daemon.start(QStringLiteral("dbus-daemon"),
            { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address") });
        if (!m_daemon.waitForStarted(10000))
            return false;
        for (int i = 0; i < 100 && !m_daemon.canReadLine(); ++i)
            m_daemon.waitForReadyRead(100);
        address = m_daemon.readLine().trimmed();
        return !address.isEmpty();
    }
    ~PrivateBus()
    {
        m_daemon.terminate();
        m_daemon.waitForFinished(5000);
    }
    QByteArray address;

private:
    QProcess m_daemon;
};
