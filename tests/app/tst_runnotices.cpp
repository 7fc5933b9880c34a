// The notices of a whole run of the real program, seen by a stand-in for the
// desktop's notification service on a private bus: a failed re-login and the
// run's end in a window, nothing at all headless.
#include "support/PrivateBus.h"
#include "support/StudyRun.h"
#include "support/TestFiles.h"

#include <QDBusConnection>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace StudyRun;

// Stands in for the desktop's notification service. The class info gives the D-Bus interface name
// under which the slots are exported, so a call addressed to org.freedesktop.Notifications finds
// them. Calls are answered only while the test thread runs its event loop.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // Grows in step with bodies: the same index in both lists is the same notice, in order of
    // arrival.
    QStringList summaries;
    QStringList bodies;

public slots:
    QStringList GetCapabilities() { return { QStringLiteral("body") }; }
    // The parameter types make up the D-Bus signature, so the unused ones have to stay or the call
    // no longer matches. The id being replaced is ignored, so a replacement counts as one more
    // notice.
    uint Notify(const QString&, uint, const QString&, const QString& summary, const QString& body,
        const QStringList&, const QVariantMap&, int)
    {
        summaries << summary;
        bodies << body;
        // The size after the append serves as the id: the first notice gets 1, the second 2, so 0
        // is never handed out.
        return uint(summaries.size());
    }
};

class TestRunNotices : public QObject {
    Q_OBJECT

    PrivateBus m_bus;
    // One object serves both data rows, so whatever one row leaves in it would show up in the
    // next.
    FakeNotifications m_service;

private slots:
    void initTestCase()
    {
        QVERIFY2(m_bus.start(), "dbus-daemon (package dbus-daemon) is needed");
        // Must come before the first sessionBus() call, because Qt connects once and keeps that
        // connection. The programs started later inherit the variable and so reach the same bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.address);
        QDBusConnection bus = QDBusConnection::sessionBus();
        // The object is exported before the name is claimed, so whoever sees the name on the bus
        // also finds the object.
        QVERIFY(bus.registerObject(
            QStringLiteral("/org/freedesktop/Notifications"), &m_service, QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.Notifications")));
    }

    void noticesOfARun_data()
    {
        QTest::addColumn<bool>("headless");
        QTest::newRow("in a window") << false;
        QTest::newRow("headless") << true;
    }

    void noticesOfARun()
    {
        QFETCH(bool, headless);
        m_service.summaries.clear();
        m_service.bodies.clear();
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        SimServer sim(
            scenario({ course(QStringLiteral("课程一"), 2), course(QStringLiteral("课程二"), 1) }), kScale);
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        QFile ini(dir.filePath(QStringLiteral("kovrel.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[portal]\nhost=%1\n").arg(sim.host()).toUtf8());
        // Closing flushes the file before the program is started and reads it.
        ini.close();
        const QStringList common { QStringLiteral("--data-dir"), dir.path(), QStringLiteral("--config"),
            ini.fileName(), QStringLiteral("--time-scale"), QString::number(kScale) };
        // A first, separate run stores the learner in the data folder; the run under test then
        // logs in by that name from the same folder.
        QProcess add;
        add.start(QStringLiteral(KOVREL_BIN),
            common
                + QStringList { QStringLiteral("learners"), QStringLiteral("add"), QStringLiteral("学员"),
                    QStringLiteral("--url"), sim.url(QStringLiteral("/portal/login.action")),
                    QStringLiteral("--account"), kAccount });
        add.write(kPassword.toUtf8() + '\n');
        add.closeWriteChannel();
        QVERIFY(add.waitForFinished(60000));
        QCOMPARE(add.exitCode(), 0);

        QProcess kovrel;
        kovrel.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList args = common;
        if (headless)
            args << QStringLiteral("--headless");
        args << QStringLiteral("--login") << QStringLiteral("学员") << QStringLiteral("--open")
             << QStringLiteral("/portal/index.action") << QStringLiteral("--click")
             << QStringLiteral("未完成课程") << QStringLiteral("--auto") << QStringLiteral("1")
             << QStringLiteral("--net-speed") << QStringLiteral("0") << QStringLiteral("--exit-when-done");
        kovrel.start(QStringLiteral(KOVREL_BIN), args);
        // A value that is missing reads as 0, so the waits below simply go on until the simulator
        // has something to report.
        const auto progress = [&sim](const QString& name) {
            return sim.course(kAccount, name).value(QStringLiteral("progress")).toInt();
        };
        // Progress above 0 proves that the first login worked and a course is running. Without
        // this wait the changed password could hit the first login instead of a re-login.
        QTRY_VERIFY_WITH_TIMEOUT(progress(QStringLiteral("课程一")) > 0, 120000);
        // The password changes before the session expires. The other way round, a quick re-login
        // could still succeed with the stored password and no failure would be seen.
        QCOMPARE(sim.post(QStringLiteral("/__sim/password?user=zhang&password=changed")), 200);
        QVERIFY(sim.expire(kAccount));
        // Both attempts of the re-login fail; the next tick's succeeds.
        const auto logText = [&dir] { return TestFiles::logOf(dir.path()); };
        // The log is watched rather than the notices, since the headless row must get this far
        // without a single notice.
        QTRY_VERIFY_WITH_TIMEOUT(
            logText().contains(QStringLiteral("用户被退出，软件尝试重新自动登陆失败")), 120000);
        QCOMPARE(sim.post(QStringLiteral("/__sim/password?user=zhang&password=secret")), 200);
        // The test answers the bus while it waits: never a blocking wait here.
        QTRY_VERIFY_WITH_TIMEOUT(kovrel.state() == QProcess::NotRunning, 240000);
        QCOMPARE(kovrel.exitStatus(), QProcess::NormalExit);
        QCOMPARE(kovrel.exitCode(), 0);
        // The second course at 100 shows that the run recovered from the failed login and went on
        // through the list.
        QCOMPARE(progress(QStringLiteral("课程二")), 100);

        if (headless) {
            // An absence cannot be waited for, so calls still under way get half a second to
            // arrive before the list is checked.
            QTest::qWait(500);
            QVERIFY2(m_service.summaries.isEmpty(), qPrintable(m_service.summaries.join(QLatin1Char(','))));
            return;
        }
        // The whole list is compared, so an extra, missing or misplaced notice fails. It is
        // retried because the last call may be handled only after the process has ended.
        QTRY_COMPARE_WITH_TIMEOUT(m_service.summaries,
            (QStringList {
                QStringLiteral("自动登陆失败"), QStringLiteral("课程已学完"), QStringLiteral("学习结束") }),
            10000);
        // The comparison above returns on failure, so three entries are certain here and first(),
        // at(1) and last() are the three notices in order.
        QVERIFY(m_service.bodies.first().contains(QStringLiteral("学员")));
        QVERIFY2(m_service.bodies.at(1).contains(QStringLiteral("“课程一”已学完，开始学习“课程二”")),
            qPrintable(m_service.bodies.at(1)));
        QVERIFY2(m_service.bodies.last().contains(QStringLiteral("所有课程都已学完")),
            qPrintable(m_service.bodies.last()));
    }
};

QTEST_GUILESS_MAIN(TestRunNotices)
#include "tst_runnotices.moc"
