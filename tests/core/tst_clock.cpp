#include "core/Clock.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QTest>

class TestClock : public QObject {
    Q_OBJECT

private slots:
    void nonPositiveDelayReturnsAtOnce_data()
    {
        QTest::addColumn<int>("ms");
        QTest::newRow("zero") << 0;
        QTest::newRow("negative") << -5000;
    }

    void nonPositiveDelayReturnsAtOnce()
    {
        QFETCH(int, ms);
        const Clock clock(1.0);
        auto task = clock.delay(ms);
        // Done before the event loop ever ran: no timer was involved.
        QVERIFY(task.isReady());
    }

    void positiveDelaySuspendsAndIsScaled()
    {
        const Clock clock(0.01);
        QCOMPARE(clock.scaled(60000), 600);
        QCOMPARE(clock.scaled(1), 1);
        auto task = clock.delay(20000);
        QVERIFY(!task.isReady());
        QTRY_VERIFY_WITH_TIMEOUT(task.isReady(), 30000);
    }
};

QTEST_GUILESS_MAIN(TestClock)
#include "tst_clock.moc"
