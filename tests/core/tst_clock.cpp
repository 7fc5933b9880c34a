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

    // The stall rule measures portal time: real time divided by the scale,
    // carried on unbroken when the scale changes.
    void nowCountsNominalTime()
    {
        Clock clock(0.01);
        QElapsedTimer real;
        real.start();
        QTest::qWait(50);
        const qint64 first = clock.now();
        QVERIFY2(first >= 5000, qPrintable(QString::number(first)));
        QVERIFY(first <= (real.elapsed() + 1) * 100);
        clock.setTimeScale(1.0);
        QElapsedTimer sinceChange;
        sinceChange.start();
        const qint64 atChange = clock.now();
        QVERIFY(atChange >= first);
        QTest::qWait(50);
        const qint64 later = clock.now();
        const qint64 realMs = sinceChange.elapsed();
        // At scale 1 a nominal millisecond is a real one.
        QVERIFY(later - atChange >= 49);
        QVERIFY2(later - atChange <= realMs + 1,
            qPrintable(QStringLiteral("%1 > %2").arg(later - atChange).arg(realMs)));
    }
};

QTEST_GUILESS_MAIN(TestClock)
#include "tst_clock.moc"
