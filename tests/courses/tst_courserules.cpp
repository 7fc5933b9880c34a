// The course logic that needs no page: the course list of a special class
// (its three stores, their pairing, the search for the next course), what a
// study tick does with the courses it reads, and the player markers.
#include "courses/CourseList.h"
#include "courses/CourseRules.h"
#include "courses/PlayerMarkers.h"
#include "courses/StudyCycle.h"
#include "courses/StudySession.h"

#include <QTest>

namespace {

// Courses as the special class's table reads into the list: names, progress texts, link numbers.
void fill(CourseList& list, const QStringList& progress, const QList<int>& links)
{
    list.clearNamesAndLinks();
    list.setGridRowCount(progress.size() + 2);
    for (int i = 0; i < progress.size(); ++i) {
        const QString name = QStringLiteral("课程%1").arg(i + 1);
        list.addName(name);
        list.setGridCell(i, 0, name);
        list.setGridCell(i, 1, progress.at(i));
    }
    for (int link : links)
        list.addLink(link);
}

} // namespace

class TestCourseRules : public QObject {
    Q_OBJECT

private slots:
    void nextUnfinished_data()
    {
        QTest::addColumn<QStringList>("progress");
        QTest::addColumn<QList<int>>("ticks");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("next");
        QTest::newRow("current course unfinished") << QStringList{"60%", "0%", "0%"} << QList<int>{1, 2, 3} << 0 << 0;
        QTest::newRow("finished and unticked ones skipped")
            << QStringList{"100%", "0%", "10%"} << QList<int>{1, 3} << 0 << 2;
        QTest::newRow("100% with blanks counts as finished")
            << QStringList{" 100% ", "20%", "0%"} << QList<int>{1, 2} << 0 << 1;
        QTest::newRow("courses before the index are never looked at again")
            << QStringList{"10%", "100%", "100%"} << QList<int>{1, 2, 3} << 1 << -1;
        QTest::newRow("nothing ticked") << QStringList{"0%", "0%", "0%"} << QList<int>{} << 0 << -1;
        QTest::newRow("ticks beyond the list ignored") << QStringList{"0%", "0%", "0%"} << QList<int>{7} << 0 << -1;
    }

    void nextUnfinished()
    {
        QFETCH(QStringList, progress);
        QFETCH(QList<int>, ticks);
        QFETCH(int, from);
        QFETCH(int, next);
        CourseList list;
        fill(list, progress, {3, 5, 7});
        list.tickOnly(ticks);
        QCOMPARE(list.anyTicked(), !ticks.isEmpty() && ticks.first() <= 3);
        QCOMPARE(list.nextUnfinished(from), next);
    }

    void pairingShiftsWithMissingLinksAndIsNotChecked()
    {
        CourseList list;
        fill(list, {"10%", "20%", "30%"}, {4, 9});
        QCOMPARE(list.count(), 3);
        QCOMPARE(list.linkCount(), 2);
        QCOMPARE(list.linkNumber(1), 9);
        QCOMPARE(list.linkNumber(2), std::nullopt);
    }

    void newReadingKeepsTheGridButNotTheNamesOrTicks()
    {
        CourseList list;
        fill(list, {"10%", "20%", "30%"}, {1, 2, 3});
        list.tickAll();
        list.clearNamesAndLinks();
        QCOMPARE(list.count(), 0);
        QCOMPARE(list.linkCount(), 0);
        QVERIFY(!list.anyTicked());
        QCOMPARE(list.gridCell(1, 1), QStringLiteral("20%"));
        // A shorter table keeps the rows it still has; reading outside gives "".
        list.setGridRowCount(2);
        QCOMPARE(list.gridCell(1, 1), QStringLiteral("20%"));
        QCOMPARE(list.gridCell(2, 1), QString());
        list.setGridRowCount(0);
        QCOMPARE(list.gridRowCount(), 0);
    }

    void unfinishedCourses_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("progress");
        QTest::addColumn<bool>("playerOpen");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("stillSeconds");
        QTest::addColumn<QString>("step");
        // The session studies 课程一 at 40%, seen new `stillSeconds` portal seconds ago.
        QTest::newRow("only the heading rows: the run is over") << 1 << "" << "" << true << 45 << 240 << "run out";
        QTest::newRow("no table at all") << 0 << "" << "" << true << 45 << 240 << "run out";
        QTest::newRow("progress moved") << 3 << "课程一" << "45%" << true << 45 << 240 << "go on";
        QTest::newRow("progress stood still") << 3 << "课程一" << "40%" << true << 45 << 240 << "reopen";
        QTest::newRow("the player was closed") << 3 << "课程一" << "45%" << false << 45 << 240 << "switch";
        QTest::newRow("another course came first") << 3 << "课程二" << "40%" << true << 45 << 240 << "switch";
        QTest::newRow("names compare exactly") << 3 << "课程一 " << "40%" << true << 45 << 240 << "switch";
        // One percent of a 600-minute course takes 6 minutes: a stall only after 9.
        QTest::newRow("600 minutes, still for one tick") << 3 << "课程一" << "40%" << true << 600 << 240 << "go on";
        QTest::newRow("600 minutes, still for two ticks") << 3 << "课程一" << "40%" << true << 600 << 480 << "go on";
        QTest::newRow("600 minutes, still for three ticks") << 3 << "课程一" << "40%" << true << 600 << 720 << "reopen";
        QTest::newRow("266 minutes: one tick, as always") << 3 << "课程一" << "40%" << true << 266 << 240 << "reopen";
        QTest::newRow("minutes unknown: one tick") << 3 << "课程一" << "40%" << true << 0 << 240 << "reopen";
        QTest::newRow("a tick that looks a little early") << 3 << "课程一" << "40%" << true << 45 << 232 << "reopen";
        QTest::newRow("still for less than a tick") << 3 << "课程一" << "40%" << true << 45 << 150 << "go on";
    }

    void unfinishedCourses()
    {
        QFETCH(int, rows);
        QFETCH(QString, name);
        QFETCH(QString, progress);
        QFETCH(bool, playerOpen);
        QFETCH(int, minutes);
        QFETCH(int, stillSeconds);
        QFETCH(QString, step);
        StudySession session;
        session.courseName = QStringLiteral("课程一");
        session.minutesPerCourse = minutes;
        session.restartProgress(QStringLiteral("40%"), 1000000);
        const qint64 now = 1000000 + qint64(stillSeconds) * 1000;
        QString decided = QStringLiteral("run out");
        if (!CourseRules::runOut(rows)) {
            switch (CourseRules::unfinishedStep({ name, progress }, session, playerOpen, now)) {
            case CourseRules::UnfinishedStep::GoOn:
                decided = QStringLiteral("go on");
                break;
            case CourseRules::UnfinishedStep::Reopen:
                decided = QStringLiteral("reopen");
                break;
            case CourseRules::UnfinishedStep::Switch:
                decided = QStringLiteral("switch");
                break;
            }
        }
        QCOMPARE(decided, step);
    }

    void specialClass_data()
    {
        QTest::addColumn<QStringList>("progress");
        QTest::addColumn<QList<int>>("ticks");
        QTest::addColumn<int>("current");
        QTest::addColumn<bool>("playerOpen");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("index");
        // The session's last progress of its course reads 20%, seen new one tick ago.
        QTest::newRow("current course moved on") << QStringList { "30%", "0%" } << QList<int> { 1, 2 } << 0 << true
                                                 << 45 << "go on" << 0;
        QTest::newRow("current course stood still") << QStringList { "20%", "0%" } << QList<int> { 1, 2 } << 0
                                                    << true << 45 << "reopen" << 0;
        QTest::newRow("a 600-minute course still for one tick")
            << QStringList { "20%", "0%" } << QList<int> { 1, 2 } << 0 << true << 600 << "go on" << 0;
        QTest::newRow("player closed: opened again") << QStringList { "20%", "0%" } << QList<int> { 1, 2 } << 0
                                                     << false << 45 << "open" << 0;
        QTest::newRow("current course done: the next ticked one")
            << QStringList { "100%", "0%", "5%" } << QList<int> { 1, 3 } << 0 << true << 45 << "open" << 2;
        QTest::newRow("all ticked ones done") << QStringList { "100%", "0%" } << QList<int> { 1 } << 0 << true << 45
                                              << "finished" << -1;
        QTest::newRow("courses before the current one are not looked at")
            << QStringList { "0%", "100%" } << QList<int> { 1, 2 } << 1 << true << 45 << "finished" << -1;
    }

    void specialClass()
    {
        QFETCH(QStringList, progress);
        QFETCH(QList<int>, ticks);
        QFETCH(int, current);
        QFETCH(bool, playerOpen);
        QFETCH(int, minutes);
        QFETCH(QString, step);
        QFETCH(int, index);
        CourseList list;
        fill(list, progress, { 3, 5, 7 });
        list.tickOnly(ticks);
        StudySession session;
        session.courseIndex = current;
        session.minutesPerCourse = minutes;
        session.restartProgress(QStringLiteral("20%"), 0);
        const CourseRules::ClassDecision decision
            = CourseRules::classStep(list, session, playerOpen, StudyCycle::IntervalMs);
        const QStringList steps { "finished", "go on", "reopen", "open" };
        QCOMPARE(steps.at(int(decision.step)), step);
        QCOMPARE(decision.index, index);
        if (index >= 0)
            QCOMPARE(decision.progress, progress.at(index));
    }

    void playerMarkers_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("player");
        QTest::newRow("both introductions") << "<h3>教师简介</h3><h3>课程简介</h3>" << "" << true;
        QTest::newRow("flash, bare attribute") << "<embed id=myFlash>" << "" << true;
        QTest::newRow("flash, quoted attribute") << "<div id=\"myFlash\"></div>" << "" << true;
        QTest::newRow("teacher only with the leave prompt") << "<h3>教师简介</h3>" << "是否退出正在观看的课件" << true;
        QTest::newRow("teacher only") << "<h3>教师简介</h3>" << "" << false;
    }

    void playerMarkers()
    {
        QFETCH(QString, frame);
        QFETCH(QString, page);
        QFETCH(bool, player);
        QCOMPARE(PlayerMarkers::frameShowsPlayer(frame) || PlayerMarkers::pageShowsPlayer(page), player);
    }
};

QTEST_GUILESS_MAIN(TestCourseRules)
#include "tst_courserules.moc"
