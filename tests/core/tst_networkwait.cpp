/*
 * Checks how the length of a wait follows from the speed setting, and how a wait is announced and
 * carried out. NetworkWait adds a number of steps to a base length, reports the result to the
 * shell and waits on the Clock, which scales the real time.
 */
#include "core/Clock.h"
#include "core/NetworkWait.h"
#include "support/RecordingShell.h"

#include <QCoro/QCoroTask>
#include <QTest>

class TestNetworkWait : public QObject {
    Q_OBJECT

private slots:
    void speedFactors_data()
    {
        QTest::addColumn<int>("speed");
        QTest::addColumn<int>("expected");
        // With a step of 2000 the speeds 0 to 4 add 0, 1, 2, 3 and 8 steps, so the slowest gives
        // 8000 + 16000.
        QTest::newRow("fast") << 0 << 8000;
        QTest::newRow("normal") << 1 << 10000;
        QTest::newRow("slow") << 2 << 12000;
        QTest::newRow("slower") << 3 << 14000;
        QTest::newRow("slowest") << 4 << 24000;
        QTest::newRow("out of range counts as normal") << 7 << 10000;
    }

    void speedFactors()
    {
        QFETCH(int, speed);
        QFETCH(int, expected);
        QCOMPARE(NetworkWait::ms(8000, 2000, speed), expected);

        const Clock clock;
        RecordingShell shell;
        NetworkWait waits(clock, shell);
        waits.setSpeed(speed);
        QCOMPARE(waits.ms(8000), expected);
    }

    void waitTextShowsTheNominalLength()
    {
        QCOMPARE(waitText(10000), QStringLiteral("软件等待网页显示，软件暂停10000毫秒！"));
    }

    // The status says the nominal wait, whatever the scale; the wait itself is scaled.
    void announcedWaitSaysItsLengthThenWaits()
    {
        const Clock clock(0.001);
        RecordingShell shell;
        NetworkWait waits(clock, shell);
        waits.setSpeed(4);
        auto task = waits.announceAndWait(10000, QStringLiteral("前缀，"));
        // 10000 + 8 * 2000 = 26000 is shown, while the scale of 0.001 makes the real wait about 26
        // ms.
        QCOMPARE(
            shell.statuses, QStringList { QStringLiteral("前缀，软件等待网页显示，软件暂停26000毫秒！") });
        QVERIFY(!task.isReady());
        QTRY_VERIFY_WITH_TIMEOUT(task.isReady(), 30000);

        auto quiet = waits.quietWait(6000);
        QTRY_VERIFY_WITH_TIMEOUT(quiet.isReady(), 30000);
        // Still one status, so quietWait() announced nothing.
        QCOMPARE(shell.statuses.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestNetworkWait)
#include "tst_networkwait.moc"
