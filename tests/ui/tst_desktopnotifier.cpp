// Desktop notices against a real D-Bus: a private bus daemon, with this test
// process standing in for the desktop's notification service.
#include "core/AppLog.h"
#include "support/PrivateBus.h"
#include "support/TestFiles.h"
#include "ui/DesktopNotifier.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Plays the notification service: it keeps what Notify received and reports whatever capabilities
// the test has set. The class info gives the exported slots the interface name that callers
// address; without it Qt would make up a name from the class.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Shown {
        QString app, summary, body;
        QVariantMap hints;
    };
    QList<Shown> shown;
    QStringList capabilities { QStringLiteral("body") };

public slots:
    QStringList GetCapabilities() { return capabilities; }
    // The parameter types and their order form the D-Bus signature, so unused ones have to stay.
    uint Notify(const QString& app, uint, const QString&, const QString& summary, const QString& body,
        const QStringList&, const QVariantMap& hints, int)
    {
        shown.append({ app, summary, body, hints });
        // The record is appended first, so the ids run 1, 2, 3 and are never 0.
        return uint(shown.size());
    }
};

// Qt Test runs the slots in the order they are declared, and they share one bus and one log. A
// test that registers the service must release it again, or the name would still be taken for the
// next one.
class TestDesktopNotifier : public QObject {
    Q_OBJECT

    PrivateBus m_bus;
    QTemporaryDir m_logDir;

    QString log() const { return TestFiles::logOf(m_logDir.path()); }

    // The object goes up before the name, so a client that sees the name finds something behind
    // it.
    static bool registerService(FakeNotifications* service)
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        return bus.registerObject(
                   QStringLiteral("/org/freedesktop/Notifications"), service, QDBusConnection::ExportAllSlots)
            && bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }

    // Undone in reverse: the name goes first, then the object behind it.
    static void unregisterService()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_logDir.isValid());
        AppLog::instance().openFile(m_logDir.path());
        QVERIFY2(m_bus.start(), "dbus-daemon (package dbus-daemon) is needed");
        // sessionBus() connects on first use and keeps that connection, so the address has to be
        // set before any call to it; otherwise the tests would talk to the desktop's own bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.address);
        QVERIFY(QDBusConnection::sessionBus().isConnected());
    }

    // First, while no service is there: the tray shows it, and the log says so once.
    void withoutAServiceTheTrayShowsIt()
    {
        QStringList tray;
        bool trayThere = true;
        // The return value tells the notifier whether the tray took the notice. trayThere is
        // captured by reference, so the test can take the tray away later.
        DesktopNotifier notifier({}, [&](const QString& title, const QString& body) {
            if (trayThere)
                tray << title + QLatin1Char('|') + body;
            return trayThere;
        });
        QSignalSpy delivered(&notifier, &DesktopNotifier::delivered);
        QVERIFY(notifier.notify(
            DesktopNotifier::Kind::RunEnded, QStringLiteral("学习结束"), QStringLiteral("一")));
        QVERIFY(notifier.notify(
            DesktopNotifier::Kind::ReloginFailed, QStringLiteral("登陆失败"), QStringLiteral("二")));
        QTRY_COMPARE_WITH_TIMEOUT(delivered.count(), 2, 15000);
        // The second argument tells the ways apart: false here, where the tray showed the notice,
        // true where the service did.
        QCOMPARE(delivered.at(0).at(1).toBool(), false);
        QCOMPARE(tray, (QStringList { QStringLiteral("学习结束|一"), QStringLiteral("登陆失败|二") }));
        // Two notices fell back to the tray, yet the log line appears once.
        QCOMPARE(log().count(QStringLiteral("notices go to the tray")), 1);

        // No tray either: nothing to show it on, said once, and nothing hangs.
        trayThere = false;
        // notify() still returns true: it accepts the notice before it is known whether anything
        // can show it.
        QVERIFY(notifier.notify(
            DesktopNotifier::Kind::RunEnded, QStringLiteral("学习结束"), QStringLiteral("三")));
        QVERIFY(notifier.notify(
            DesktopNotifier::Kind::RunEnded, QStringLiteral("学习结束"), QStringLiteral("四")));
        QTRY_COMPARE_WITH_TIMEOUT(log().count(QStringLiteral("no tray icon is up")), 1, 15000);
        // The log line can come from the first of the two notices, so the second gets a little
        // time to add a wrong repeat or a delivery. The count stays at the 2 from before, as a
        // notice nobody showed is not reported as delivered.
        QTest::qWait(200);
        QCOMPARE(delivered.count(), 2);
        QCOMPARE(log().count(QStringLiteral("no tray icon is up")), 1);
    }

    // The same body is sent in both rows. A service without "body-markup" must get it unchanged,
    // while one that has it must get "<" as "&lt;" and "&" as "&amp;", so that the user reads the
    // same characters.
    void serviceShowsTheTextAsText_data()
    {
        QTest::addColumn<QStringList>("capabilities");
        QTest::addColumn<QString>("shownBody");
        const QString name = QStringLiteral("<b>课程</b> & 练习");
        QTest::newRow("plain-text service") << QStringList { QStringLiteral("body") } << name;
        QTest::newRow("markup service")
            << QStringList { QStringLiteral("body"), QStringLiteral("body-markup") }
            << QStringLiteral("&lt;b&gt;课程&lt;/b&gt; &amp; 练习");
    }

    void serviceShowsTheTextAsText()
    {
        QFETCH(QStringList, capabilities);
        QFETCH(QString, shownBody);
        FakeNotifications service;
        service.capabilities = capabilities;
        QVERIFY(registerService(&service));
        int trayShown = 0;
        {
            // The callback counts its calls and claims success, so a wrong fallback shows up as
            // trayShown above 0. The block ends the notifier before the service is taken off the
            // bus.
            DesktopNotifier notifier({}, [&](const QString&, const QString&) { return ++trayShown > 0; });
            QSignalSpy delivered(&notifier, &DesktopNotifier::delivered);
            QVERIFY(notifier.notify(DesktopNotifier::Kind::CourseFinished, QStringLiteral("课程已学完"),
                QStringLiteral("<b>课程</b> & 练习")));
            QTRY_COMPARE_WITH_TIMEOUT(delivered.count(), 1, 15000);
            QCOMPARE(delivered.first().at(1).toBool(), true);
        }
        unregisterService();
        QCOMPARE(trayShown, 0);
        QCOMPARE(service.shown.size(), 1);
        QCOMPARE(service.shown.first().app, QStringLiteral("kovrel"));
        QCOMPARE(service.shown.first().summary, QStringLiteral("课程已学完"));
        QCOMPARE(service.shown.first().body, shownBody);
        // A finished course is low urgency: it does not want the user.
        QCOMPARE(service.shown.first().hints.value(QStringLiteral("urgency")).toInt(), 0);
    }

    void kindsSwitchedOffAreNotSent()
    {
        FakeNotifications service;
        QVERIFY(registerService(&service));
        DesktopNotifier::Switches switches;
        // Two kinds are switched off; the relogin notice relies on its default being on.
        switches.courseFinished = false;
        switches.portalAway = false;
        int trayShown = 0;
        DesktopNotifier notifier(switches, [&](const QString&, const QString&) { return ++trayShown > 0; });
        QSignalSpy delivered(&notifier, &DesktopNotifier::delivered);
        // For a kind that is switched off, notify() says false right away.
        QVERIFY(!notifier.notify(
            DesktopNotifier::Kind::CourseFinished, QStringLiteral("a"), QStringLiteral("b")));
        QVERIFY(
            !notifier.notify(DesktopNotifier::Kind::PortalAway, QStringLiteral("a"), QStringLiteral("b")));
        // Sent last on purpose: once this one is delivered, the count of 1 below shows that
        // neither of the earlier two reached the service.
        QVERIFY(notifier.notify(
            DesktopNotifier::Kind::ReloginFailed, QStringLiteral("登陆失败"), QStringLiteral("b")));
        QTRY_COMPARE_WITH_TIMEOUT(delivered.count(), 1, 15000);
        unregisterService();
        QCOMPARE(service.shown.size(), 1);
        QCOMPARE(service.shown.first().summary, QStringLiteral("登陆失败"));
        // A failed login has urgency 1, above the 0 of a finished course.
        QCOMPARE(service.shown.first().hints.value(QStringLiteral("urgency")).toInt(), 1);
        QCOMPARE(trayShown, 0);
    }
};

// Runs without a GUI application, which is why the tray is a callback here; the event loop that
// the timed waits turn is still there.
QTEST_GUILESS_MAIN(TestDesktopNotifier)
#include "tst_desktopnotifier.moc"
