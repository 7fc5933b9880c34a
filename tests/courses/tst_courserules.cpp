// The course logic that needs no page: the course list of a special class
// (its three stores, their pairing, the search for the next course), what a
// study tick does with the courses it reads, and the player markers.
#include "browser/PageBridge.h"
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
    // Two spare grid rows keep the number of rows apart from the number of courses. A count taken
    // from the grid would show up as 5 in place of 3.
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

// Runs the rules on plain values: no page is loaded and no clock is read. Each test puts a last
// progress text and its time into a session and passes the present time in as a number of
// milliseconds, so stalls of many minutes are tested at once and with exact limits.
class TestCourseRules : public QObject {
    Q_OBJECT

private slots:
    // Ticks are numbered from 1 and indexes from 0; -1 says that no course is left. The row with
    // ticks 1 and 2 starts from " 100% ", which counts as finished despite the blanks, so the
    // search goes on to index 1.
    void nextUnfinished_data()
    {
        QTest::addColumn<QStringList>("progress");
        QTest::addColumn<QList<int>>("ticks");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("next");
        QTest::newRow("current course unfinished")
            << QStringList { "60%", "0%", "0%" } << QList<int> { 1, 2, 3 } << 0 << 0;
        QTest::newRow("finished and unticked ones skipped")
            << QStringList { "100%", "0%", "10%" } << QList<int> { 1, 3 } << 0 << 2;
        QTest::newRow("100% with blanks counts as finished")
            << QStringList { " 100% ", "20%", "0%" } << QList<int> { 1, 2 } << 0 << 1;
        QTest::newRow("courses before the index are never looked at again")
            << QStringList { "10%", "100%", "100%" } << QList<int> { 1, 2, 3 } << 1 << -1;
        QTest::newRow("nothing ticked") << QStringList { "0%", "0%", "0%" } << QList<int> {} << 0 << -1;
        QTest::newRow("ticks beyond the list ignored")
            << QStringList { "0%", "0%", "0%" } << QList<int> { 7 } << 0 << -1;
    }

    void nextUnfinished()
    {
        QFETCH(QStringList, progress);
        QFETCH(QList<int>, ticks);
        QFETCH(int, from);
        QFETCH(int, next);
        CourseList list;
        fill(list, progress, { 3, 5, 7 });
        list.tickOnly(ticks);
        // With three courses, the first and smallest tick decides: up to 3 it marks a course,
        // while a lone 7 marks none.
        QCOMPARE(list.anyTicked(), !ticks.isEmpty() && ticks.first() <= 3);
        QCOMPARE(list.nextUnfinished(from), next);
    }

    void pairingShiftsWithMissingLinksAndIsNotChecked()
    {
        CourseList list;
        fill(list, { "10%", "20%", "30%" }, { 4, 9 });
        QCOMPARE(list.count(), 3);
        QCOMPARE(list.linkCount(), 2);
        QCOMPARE(list.linkNumber(1), 9);
        // Three names but two links: the third position has no number and gives an empty result,
        // which a caller has to check before using it. The earlier positions are still handed out
        // without a test that they belong to their names.
        QCOMPARE(list.linkNumber(2), std::nullopt);
    }

    void newReadingKeepsTheGridButNotTheNamesOrTicks()
    {
        CourseList list;
        fill(list, { "10%", "20%", "30%" }, { 1, 2, 3 });
        list.tickAll();
        // A new reading of the class starts here. Names, links and ticks are dropped at once, but
        // the grid keeps its cells, so old progress texts remain until the next reading writes
        // over them.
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

    // `rows` alone decides whether the run is over: with 0 or 1 there is no course to judge, and
    // the other columns do not matter. From there on, the first course of the list is compared
    // with the one in the session, by name, by progress and by how long the text has stood still.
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
        QTest::newRow("only the heading rows: the run is over") << 1 << ""
                                                                << "" << true << 45 << 240 << "run out";
        QTest::newRow("no table at all") << 0 << ""
                                         << "" << true << 45 << 240 << "run out";
        QTest::newRow("progress moved") << 3 << "课程一"
                                        << "45%" << true << 45 << 240 << "go on";
        QTest::newRow("progress stood still") << 3 << "课程一"
                                              << "40%" << true << 45 << 240 << "reopen";
        // A closed player leads to a switch even though the progress moved, so this question comes
        // before the one about a stall. The same holds for another name at the head of the list,
        // where the equal 40% means nothing.
        QTest::newRow("the player was closed") << 3 << "课程一"
                                               << "45%" << false << 45 << 240 << "switch";
        QTest::newRow("another course came first") << 3 << "课程二"
                                                   << "40%" << true << 45 << 240 << "switch";
        // One trailing blank makes it another course: names are not trimmed before they are
        // compared, unlike the progress texts in nextUnfinished().
        QTest::newRow("names compare exactly") << 3 << "课程一 "
                                               << "40%" << true << 45 << 240 << "switch";
        // One percent of a 600-minute course takes 6 minutes: a stall only after 9.
        QTest::newRow("600 minutes, still for one tick") << 3 << "课程一"
                                                         << "40%" << true << 600 << 240 << "go on";
        // Two ticks are 480 s, still under the 540 s that 1.5 times a 6-minute percent allows. The
        // third tick, at 720 s, is the first to pass it.
        QTest::newRow("600 minutes, still for two ticks") << 3 << "课程一"
                                                          << "40%" << true << 600 << 480 << "go on";
        QTest::newRow("600 minutes, still for three ticks") << 3 << "课程一"
                                                            << "40%" << true << 600 << 720 << "reopen";
        // The last whole length that still fits into one tick: 266 minutes give 159.6 s a percent,
        // and 1.5 times that is 239.4 s, just under 240. One minute more would give 240.3 s.
        QTest::newRow("266 minutes: one tick, as always") << 3 << "课程一"
                                                          << "40%" << true << 266 << 240 << "reopen";
        QTest::newRow("minutes unknown: one tick") << 3 << "课程一"
                                                   << "40%" << true << 0 << 240 << "reopen";
        // A tick may fall a few seconds short of its full 240 s. 232 s must count as a whole tick,
        // or a stalled course would go on unnoticed until the next one; 150 s in the row below
        // must not.
        QTest::newRow("a tick that looks a little early") << 3 << "课程一"
                                                          << "40%" << true << 45 << 232 << "reopen";
        QTest::newRow("still for less than a tick") << 3 << "课程一"
                                                    << "40%" << true << 45 << 150 << "go on";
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
        // The start time is an arbitrary number of milliseconds, and `now` lies stillSeconds after
        // it, so just the difference matters.
        session.restartProgress(QStringLiteral("40%"), 1000000);
        const qint64 now = 1000000 + qint64(stillSeconds) * 1000;
        QString decided = QStringLiteral("run out");
        // runOut() is asked first because without a course row there is no reading to hand to
        // unfinishedStep(). The text set above is then already the answer.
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

    // What a quick look makes of the unfinished courses' list fetched aside: a
    // still text is a stall after 1.5 times its percent time, one percent and
    // a look, or a minute, whichever is longest, counted from when the text was
    // seen new or its player started, whichever is later.
    void quickLookAtUnfinishedCourses_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("progress");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("stillSeconds");
        QTest::addColumn<int>("startedSeconds");
        QTest::addColumn<QString>("finding");
        // The session studies 课程一 at 40%, seen new `stillSeconds` portal
        // seconds ago; its player started `startedSeconds` ago (none: -1).
        QTest::newRow("45 min, moved") << "课程一"
                                       << "41%" << 45 << 10 << -1 << "moved";
        QTest::newRow("45 min, still 59 s") << "课程一"
                                            << "40%" << 45 << 59 << -1 << "nothing";
        // At 27 s a percent, 1.5 times is 40.5 s and a percent plus a 30 s look is 57 s, so the
        // minute is the longest and decides. That is why 59 s is nothing and 60 s is a stall.
        QTest::newRow("45 min, still a minute: stalled") << "课程一"
                                                         << "40%" << 45 << 60 << -1 << "stalled";
        QTest::newRow("80 min, still 77 s") << "课程一"
                                            << "40%" << 80 << 77 << -1 << "nothing";
        // Here the middle rule wins: 80 minutes give 48 s a percent, 1.5 times is 72 s, and a
        // percent plus a look is 78 s, which is longer than the minute too.
        QTest::newRow("80 min, still a percent and a look: stalled") << "课程一"
                                                                     << "40%" << 80 << 78 << -1 << "stalled";
        QTest::newRow("600 min, still 8.9 min") << "课程一"
                                                << "40%" << 600 << 539 << -1 << "nothing";
        // For long courses the factor wins: 360 s a percent make 540 s, against 390 s for a
        // percent and a look.
        QTest::newRow("600 min, still 9 min: stalled") << "课程一"
                                                       << "40%" << 600 << 540 << -1 << "stalled";
        QTest::newRow("minutes unknown, still 4 min") << "课程一"
                                                      << "40%" << 0 << 240 << -1 << "nothing";
        // With the length unknown the limit is 270 s, as much as a 300-minute course would get at
        // 3 minutes a percent times 1.5.
        QTest::newRow("minutes unknown, still 4.5 min: stalled") << "课程一"
                                                                 << "40%" << 0 << 270 << -1 << "stalled";
        // The later of the two times counts. The text is 100 s old, but the player has run for
        // just 40 s of them, too short for the minute. The next row has 60 s since the player's
        // start and is a stall; in the one after, the text is the later of the two.
        QTest::newRow("noted by a tick 100 s ago, player started 40 s ago")
            << "课程一"
            << "40%" << 45 << 100 << 40 << "nothing";
        QTest::newRow("player started a minute ago, still since") << "课程一"
                                                                  << "40%" << 45 << 100 << 60 << "stalled";
        QTest::newRow("player started before the text was seen new") << "课程一"
                                                                     << "40%" << 45 << 60 << 200 << "stalled";
        // A different name at the head means that the session's course has left its place, so the
        // finding is "finished", and neither the progress nor the time is looked at.
        QTest::newRow("another course heads the list") << "课程二"
                                                       << "0%" << 45 << 10 << -1 << "finished";
    }

    void quickLookAtUnfinishedCourses()
    {
        QFETCH(QString, name);
        QFETCH(QString, progress);
        QFETCH(int, minutes);
        QFETCH(int, stillSeconds);
        QFETCH(int, startedSeconds);
        QFETCH(QString, finding);
        StudySession session;
        session.courseName = QStringLiteral("课程一");
        session.minutesPerCourse = minutes;
        const qint64 now = 10000000;
        session.restartProgress(QStringLiteral("40%"), now - qint64(stillSeconds) * 1000);
        // With -1 the session keeps its initial value for the player's start, so the time the text
        // was seen new is the one that counts.
        if (startedSeconds >= 0)
            session.playerStartedAt = now - qint64(startedSeconds) * 1000;
        // A fetched page as the quick look receives it: one table with a title row, a heading row
        // and a single course row, with the name in the first cell and the progress in the last.
        FetchedPage page;
        page.status = 200;
        page.text = QStringLiteral("退出系统 个人中心 未完成课程");
        page.tables = { { { QStringLiteral("未完成课程（共2门）") },
            { QStringLiteral("课件名称"), QStringLiteral("学时"), QStringLiteral("类型"),
                QStringLiteral("状态"), QStringLiteral("进度") },
            { name, QStringLiteral("1"), QStringLiteral("必修"), QStringLiteral("学习中"), progress } } };
        const CourseRules::QuickReading reading = CourseRules::unfinishedQuick(page, session, now);
        static const QMap<CourseRules::QuickFinding, QString> names {
            { CourseRules::QuickFinding::Nothing, QStringLiteral("nothing") },
            { CourseRules::QuickFinding::Moved, QStringLiteral("moved") },
            { CourseRules::QuickFinding::Finished, QStringLiteral("finished") },
            { CourseRules::QuickFinding::Stalled, QStringLiteral("stalled") },
            { CourseRules::QuickFinding::LoggedOut, QStringLiteral("logged out") },
        };
        // A finding that the map does not hold would give an empty text, which matches no row, so
        // a new kind of finding fails here and does not pass unnoticed.
        QCOMPARE(names.value(reading.finding), finding);
    }

    // A tick reads a list loaded a minute before; a look in that minute may
    // have seen a newer text, which the older one must not replace.
    void olderReadingLeavesANewerText()
    {
        StudySession session;
        session.restartProgress(QStringLiteral("40%"), 1000000);
        session.noteProgress(QStringLiteral("41%"), 1030000); // a look in the tick's minute
        // This reading carries an earlier time than the one stored, so it must change neither the
        // text nor the time. If it did, the move to 41% would be lost and the next reading of 41%
        // would look like fresh progress.
        session.noteProgress(QStringLiteral("40%"), 1000000); // the tick's list, loaded at its start
        QCOMPARE(session.lastProgress, QStringLiteral("41%"));
        QCOMPARE(session.progressSeenAt, 1030000);
        // A later time is accepted again: ignoring the older reading does not block the ones that
        // follow.
        session.noteProgress(QStringLiteral("42%"), 1060000);
        QCOMPARE(session.lastProgress, QStringLiteral("42%"));
        QCOMPARE(session.progressSeenAt, 1060000);
        // A course opened anew starts from its own reading, whatever came before.
        session.restartProgress(QStringLiteral("0%"), 1000000);
        QCOMPARE(session.lastProgress, QStringLiteral("0%"));
        QCOMPARE(session.progressSeenAt, 1000000);
    }

    // A stall a quick look has seen is reopened by the tick it starts, as long
    // as the text the tick reads is still the same.
    void tickTakesTheQuickLooksStall_data()
    {
        QTest::addColumn<QString>("progress");
        QTest::addColumn<bool>("stallSeen");
        QTest::addColumn<bool>("reopen");
        QTest::newRow("seen, still the same") << "40%" << true << true;
        QTest::newRow("seen, moved since") << "41%" << true << false;
        QTest::newRow("not seen: the tick's own rule") << "40%" << false << false;
    }

    void tickTakesTheQuickLooksStall()
    {
        QFETCH(QString, progress);
        QFETCH(bool, stallSeen);
        QFETCH(bool, reopen);
        StudySession session;
        session.courseName = QStringLiteral("课程一");
        session.minutesPerCourse = 45;
        session.restartProgress(QStringLiteral("40%"), 1000000);
        // For 45 minutes the quick look's limit is 60 s, so 90 s is a stall for it. A tick alone
        // does not yet reopen at this age, so a reopening in this test can come only from the
        // flag.
        const qint64 now = 1000000 + 90000; // past the quick look's stall time, short of the tick's
        const CourseRules::UnfinishedStep step = CourseRules::unfinishedStep(
            { QStringLiteral("课程一"), progress }, session, true, now, stallSeen);
        // Just the question of reopening is compared. The rows that expect none do not say which
        // other step is taken.
        QCOMPARE(step == CourseRules::UnfinishedStep::Reopen, reopen);

        // The same case again for a special class, as a list of one ticked course at index 0. Both
        // rules have to treat the flag alike.
        CourseList list;
        fill(list, { progress }, { 7 });
        list.tickOnly({ 1 });
        session.courseIndex = 0;
        const CourseRules::ClassDecision decision
            = CourseRules::classStep(list, session, true, now, stallSeen);
        QCOMPARE(decision.step == CourseRules::ClassStep::Reopen, reopen);
    }

    // Quick looks come every 30 s, and every 5 s once the course may end
    // before the look after next.
    void quickLookPace_data()
    {
        QTest::addColumn<QString>("progress");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("seenSecondsAgo");
        QTest::addColumn<int>("lookSeconds");
        // 45 minutes: 27 s per percent.
        QTest::newRow("45 min, 50%: far from the end") << "50%" << 45 << 0 << 30;
        // Two percent left at 27 s each are 54 s, within the 60 s, so looks come every 5 s. At 97%
        // it is 81 s and the normal pace holds, until 30 s have passed and 51 s are left.
        QTest::newRow("45 min, 98% just seen: 54 s left") << "98%" << 45 << 0 << 5;
        QTest::newRow("45 min, 97% just seen: 81 s left") << "97%" << 45 << 0 << 30;
        QTest::newRow("45 min, 97% seen 30 s ago") << "97%" << 45 << 30 << 5;
        // 600 minutes: 6 minutes per percent, so 99% is near only in its last minute.
        QTest::newRow("600 min, 99% just seen") << "99%" << 600 << 0 << 30;
        // 360 s for the last percent less 300 s leave exactly 60 s, which already counts as near.
        // In the row after it the time left is below zero, and that must still give 5 s and not a
        // negative wait.
        QTest::newRow("600 min, 99% seen 5 min ago") << "99%" << 600 << 300 << 5;
        QTest::newRow("600 min, 99% long overdue") << "99%" << 600 << 3600 << 5;
        // Without a length, or without a number in the text, no end can be worked out, so the
        // normal pace of 30 s stays.
        QTest::newRow("minutes unknown") << "99%" << 0 << 0 << 30;
        QTest::newRow("no number in the text") << "学习中" << 45 << 0 << 30;
        QTest::newRow("done already: the look that sees it switches") << "100%" << 45 << 0 << 30;
        // 45 minutes: a still text counts as stalled after a minute.
        QTest::newRow("45 min, still 40 s: the look comes as it falls due") << "50%" << 45 << 40 << 20;
        QTest::newRow("45 min, still 59 s") << "50%" << 45 << 59 << 1;
        // Once the stall time is reached nothing is left to wait for, and the pace goes back to 30
        // s. Going on with the difference would give 0 and looks without a pause.
        QTest::newRow("45 min, still a minute, not acted on") << "50%" << 45 << 60 << 30;
        // Two reasons for an early look meet: 81 - 50 = 31 s to the end asks for 5 s, while the
        // stall falls due in 60 - 50 = 10 s. The shorter wait is taken.
        QTest::newRow("45 min, 97% still 50 s: near pace first") << "97%" << 45 << 50 << 5;
    }

    void quickLookPace()
    {
        QFETCH(QString, progress);
        QFETCH(int, minutes);
        QFETCH(int, seenSecondsAgo);
        QFETCH(int, lookSeconds);
        StudySession session;
        session.minutesPerCourse = minutes;
        session.restartProgress(progress, 1000000);
        const qint64 now = 1000000 + qint64(seenSecondsAgo) * 1000;
        QCOMPARE(CourseRules::nextLookMs(session, now), qint64(lookSeconds) * 1000);
    }

    // `current` and `index` count from 0, ticks from 1. The index names the course that the step
    // applies to: the current one when it goes on or is opened again, the next ticked one after a
    // finished course, and -1 when none is left.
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
        QTest::newRow("current course moved on")
            << QStringList { "30%", "0%" } << QList<int> { 1, 2 } << 0 << true << 45 << "go on" << 0;
        QTest::newRow("current course stood still")
            << QStringList { "20%", "0%" } << QList<int> { 1, 2 } << 0 << true << 45 << "reopen" << 0;
        // Same texts as in the row before, but at 6 minutes a percent one tick without a change is
        // still normal, so the course goes on.
        QTest::newRow("a 600-minute course still for one tick")
            << QStringList { "20%", "0%" } << QList<int> { 1, 2 } << 0 << true << 600 << "go on" << 0;
        // The progress stands still here too, but with no player there is nothing to reopen: the
        // step is "open" on the same index.
        QTest::newRow("player closed: opened again")
            << QStringList { "20%", "0%" } << QList<int> { 1, 2 } << 0 << false << 45 << "open" << 0;
        // The second course stands at 0% but has no tick, so the search passes it and opens index
        // 2.
        QTest::newRow("current course done: the next ticked one")
            << QStringList { "100%", "0%", "5%" } << QList<int> { 1, 3 } << 0 << true << 45 << "open" << 2;
        QTest::newRow("all ticked ones done")
            << QStringList { "100%", "0%" } << QList<int> { 1 } << 0 << true << 45 << "finished" << -1;
        // The first course is ticked and at 0%, but it lies before the current one. The result is
        // "finished" although a ticked course is undone, because the search runs forward only.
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
        // The text was seen new at time 0 and `now` is one cycle interval, which makes the course
        // exactly one tick old.
        session.restartProgress(QStringLiteral("20%"), 0);
        const CourseRules::ClassDecision decision
            = CourseRules::classStep(list, session, playerOpen, StudyCycle::IntervalMs);
        // The texts are in the order of the ClassStep values, since the step's number is used as
        // the position. Reordering that enum means reordering this list.
        const QStringList steps { "finished", "go on", "reopen", "open" };
        QCOMPARE(steps.at(int(decision.step)), step);
        QCOMPARE(decision.index, index);
        // With -1 there is no course and so no progress to compare, and at(-1) would be out of
        // range.
        if (index >= 0)
            QCOMPARE(decision.progress, progress.at(index));
    }

    void playerMarkers_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("player");
        QTest::newRow("both introductions") << "<h3>教师简介</h3><h3>课程简介</h3>"
                                            << "" << true;
        QTest::newRow("flash, bare attribute") << "<embed id=myFlash>"
                                               << "" << true;
        QTest::newRow("flash, quoted attribute") << "<div id=\"myFlash\"></div>"
                                                 << "" << true;
        QTest::newRow("teacher only with the leave prompt") << "<h3>教师简介</h3>"
                                                            << "是否退出正在观看的课件" << true;
        // Its frame equals the one in the row before, and here the answer is false. So the frame
        // alone does not pass, and in the other row the prompt on the page makes the difference.
        QTest::newRow("teacher only") << "<h3>教师简介</h3>"
                                      << "" << false;
    }

    void playerMarkers()
    {
        QFETCH(QString, frame);
        QFETCH(QString, page);
        QFETCH(bool, player);
        // Frame and page are read separately and joined by "or": a player whose frame shows too
        // little can still be recognised by its page.
        QCOMPARE(PlayerMarkers::frameShowsPlayer(frame) || PlayerMarkers::pageShowsPlayer(page), player);
    }
};

// The rules need no window system, so a core application runs them, also on a machine without a
// display.
QTEST_GUILESS_MAIN(TestCourseRules)
#include "tst_courserules.moc"
