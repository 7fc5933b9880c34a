// The sleep inhibitor against a real D-Bus: a private bus daemon, with this
// test process standing in for the desktop's ScreenSaver service.
#include "core/AppLog.h"
#include "support/PrivateBus.h"
#include "support/TestFiles.h"
#include "ui/SleepInhibitor.h"

#include <QDBusConnection>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Stands in for the desktop service and writes down each call as text, in order of arrival. The
// class info fixes the D-Bus interface name; without it Qt would derive one from the class name
// and calls to the real interface would find nothing.
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    QStringList calls;
public slots:
    uint Inhibit(const QString& application, const QString& reason)
    {
        calls << QStringLiteral("Inhibit %1 %2").arg(application, reason);
        // A fixed cookie, so that "UnInhibit 42" proves the inhibitor gave back the cookie it had
        // received.
        return 42;
    }
    void UnInhibit(uint cookie) { calls << QStringLiteral("UnInhibit %1").arg(cookie); }
};

// The order of the test slots matters: the first needs a bus without the service, the second
// registers it.
class TestSleepInhibitor : public QObject {
    Q_OBJECT

    PrivateBus m_bus;
    QTemporaryDir m_logDir;

    QString log() const { return TestFiles::logOf(m_logDir.path()); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_logDir.isValid());
        // log() reads from the same directory, so the log has to be opened there before any
        // inhibitor writes to it.
        AppLog::instance().openFile(m_logDir.path());
        // No system bus either: logind cannot answer in this test.
        qputenv(
            "DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + m_logDir.filePath(QStringLiteral("no-bus")).toUtf8());
        QVERIFY2(m_bus.start(), "dbus-daemon (package dbus-daemon) is needed");
        // Has to precede the first sessionBus() call below, because Qt connects once and then
        // keeps that connection.
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.address);
        QVERIFY(QDBusConnection::sessionBus().isConnected());
    }

    // First: the service is not there yet.
    void withoutAServiceTheRunGoesOnAndSaysSoOnce()
    {
        SleepInhibitor inhibitor;
        inhibitor.hold(QStringLiteral("studying"));
        inhibitor.release();
        // The second failed attempt must not log again: the count below is still 1.
        inhibitor.hold(QStringLiteral("studying"));
        QCOMPARE(inhibitor.via(), SleepInhibitor::Via::Nothing);
        QCOMPARE(log().count(QStringLiteral("no sleep inhibitor answered")), 1);
    }

    void screenSaverIsHeldUntilReleased()
    {
        FakeScreenSaver service;
        QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY(bus.registerObject(
            QStringLiteral("/org/freedesktop/ScreenSaver"), &service, QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
        {
            // This block ends the inhibitor's life while the service is still registered, so that
            // the release in its destructor arrives.
            SleepInhibitor inhibitor;
            inhibitor.hold(QStringLiteral("studying"));
            // Already held, so no second Inhibit is sent and the first reason stands.
            inhibitor.hold(QStringLiteral("studying again"));
            QCOMPARE(inhibitor.via(), SleepInhibitor::Via::ScreenSaver);
            QCOMPARE(service.calls, QStringList { QStringLiteral("Inhibit kovrel studying") });
            inhibitor.release();
            QCOMPARE(inhibitor.via(), SleepInhibitor::Via::Nothing);
            QCOMPARE(service.calls.last(), QStringLiteral("UnInhibit 42"));
            // Held again, then let go with the window.
            inhibitor.hold(QStringLiteral("studying"));
        }
        // Inhibit and UnInhibit from the explicit pair, then Inhibit and UnInhibit from the second
        // hold and the destructor.
        QCOMPARE(service.calls.size(), 4);
        QCOMPARE(service.calls.last(), QStringLiteral("UnInhibit 42"));
        // Taken off the bus while the service object still exists.
        bus.unregisterService(QStringLiteral("org.freedesktop.ScreenSaver"));
        bus.unregisterObject(QStringLiteral("/org/freedesktop/ScreenSaver"));
    }
};

QTEST_GUILESS_MAIN(TestSleepInhibitor)
#include "tst_sleepinhibitor.moc"
