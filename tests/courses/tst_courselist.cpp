// The course list of a special class: its three stores, their pairing and
// the search for the next course of mode 2.
#include "courses/CourseList.h"
#include "courses/PlayerMarkers.h"

#include <QTest>

#include <stdexcept>

namespace {

// Three courses as getallKC reads them: names, progress texts, link numbers.
void fill(CourseList& list, const QStringList& progress, const QList<int>& links)
{
    list.clearNamesAndLinks();
    // The grid gets two rows more than there are courses, so its row count differs from the course
    // count: three courses give five rows, while count() must still be 3.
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

class CourseListTest : public QObject {
    Q_OBJECT

private slots:
    // Ticks count courses from 1, while `from` and `next` are indexes from 0, with -1 for no
    // course left. With ticks 1 and 3 and progress 100%, 0%, 10%, the first is finished and the
    // second unticked, so the answer is index 2.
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
        // The first course is ticked and stands at 10%, but the search begins at index 1 and finds
        // two finished ones, so it ends with -1 and does not wrap round.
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
        // The ticks of each row are in rising order, so the first one tells whether at least one
        // falls within the three courses. Tick 7 leaves nothing ticked.
        QCOMPARE(list.anyTicked(), !ticks.isEmpty() && ticks.first() <= 3);
        QCOMPARE(list.nextUnfinished(from), next);
    }

    void pairingShiftsWithMissingLinksAndIsNotChecked()
    {
        // Links belong to names by position alone. If the first course had no link, 4 and 9 would
        // still be read as the links of the first and second course; the third position has none
        // and throws.
        CourseList list;
        fill(list, {"10%", "20%", "30%"}, {4, 9});
        QCOMPARE(list.count(), 3);
        QCOMPARE(list.linkCount(), 2);
        QCOMPARE(list.linkNumber(1), 9);
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, list.linkNumber(2));
    }

    void newReadingKeepsTheGridButNotTheNamesOrTicks()
    {
        // Names, links and ticks go together when a new reading begins, while the grid's cells
        // stay until they are overwritten or their row is cut off.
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

    void playerMarkers_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("player");
        QTest::newRow("both introductions") << "<h3>教师简介</h3><h3>课程简介</h3>" << "" << true;
        QTest::newRow("flash, bare attribute") << "<embed id=myFlash>" << "" << true;
        QTest::newRow("flash, quoted attribute") << "<div id=\"myFlash\"></div>" << "" << true;
        QTest::newRow("teacher only with the leave prompt") << "<h3>教师简介</h3>" << "是否退出正在观看的课件" << true;
        // The teacher heading alone is not enough. With the same frame, the leave prompt on the
        // page turns the answer to true, so in that row it is the page text that decides.
        QTest::newRow("teacher only") << "<h3>教师简介</h3>" << "" << false;
    }

    void playerMarkers()
    {
        QFETCH(QString, frame);
        QFETCH(QString, page);
        QFETCH(bool, player);
        // One of the two signs is enough, so the test compares their combination and not which of
        // them matched.
        QCOMPARE(PlayerMarkers::frameShowsPlayer(frame) || PlayerMarkers::pageShowsPlayer(page), player);
    }
};

// A core application is enough here, as the list and the markers work on plain values and text and
// need no window.
QTEST_GUILESS_MAIN(CourseListTest)
#include "tst_courselist.moc"
