// The history a scaled study run writes against veltrano-sim: the run, what
// each tick read and what happened on the way, held against what the
// simulator counted and credited.
#include "support/StudyRun.h"

#include "courses/CourseAutomation.h"
#include "courses/StudyCycle.h"
#include "history/HistoryReport.h"
#include "history/HistoryStore.h"
#include "support/GuiTestMain.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>

using namespace StudyRun;

namespace {

// Status text by which the tests count reopened courses. It must match the program's wording
// exactly, or the wait for it runs into its limit.
const QString kReopened = QStringLiteral("学习进度没有增加，软件尝试关闭并重新进入学习成功。");
// Base limit in milliseconds; the waits take two or three times this, so 240 or 360 seconds.
constexpr int kRunMs = 120000;

QJsonObject specialClass(const QString& name, const QJsonArray& courses)
{
    return { { QStringLiteral("name"), name }, { QStringLiteral("courses"), courses } };
}

int countKind(const QList<HistoryEvent>& events, const char* kind)
{
    return int(std::count_if(events.begin(), events.end(),
        [kind](const HistoryEvent& e) { return e.kind == QLatin1String(kind); }));
}

// Sample rows grouped by the tick that read them.
QList<QList<HistorySample>> ticksOf(const QList<HistorySample>& samples)
{
    QList<QList<HistorySample>> ticks;
    for (const HistorySample& s : samples) {
        // A group ends where the time changes, so the rows must come in order of time: times 0, 0,
        // 5 give two groups, but 0, 5, 0 would give three. A group gets its first row at once, so
        // first() always has one to read.
        if (ticks.isEmpty() || ticks.last().first().at != s.at)
            ticks.append(QList<HistorySample> {});
        ticks.last().append(s);
    }
    return ticks;
}

// A course's numbers as the ticks read them never go down.
bool neverFalls(const QList<HistorySample>& samples, const QString& course)
{
    // Starts below any percentage, so the first reading passes. Readings 50, 50, 70 are fine and
    // 50, 40 fail; a row without a number fails too. A course with no rows at all passes, so
    // callers check separately that rows exist.
    int last = -1;
    for (const HistorySample& s : samples) {
        if (s.course != course)
            continue;
        if (!s.progress || *s.progress < last)
            return false;
        last = *s.progress;
    }
    return true;
}

} // namespace

// Each test lets a whole run play out against the simulator, waits for runEnded, and then opens
// the history file by its path for reading. What the file says is compared with the simulator's
// own counters, not with what the program believes.
class TestStudyHistory : public QObject {
    Q_OBJECT

private slots:
    // Auto-switch 1 over two courses: the first stalls once, the session
    // ends once on the way, the second starts half done.
    void unfinishedCoursesRunAsTheSimulatorCounted()
    {
        Run run;
        const QString first = QStringLiteral("课程甲");
        const QString second = QStringLiteral("课程乙");
        QVERIFY2(run.begin(scenario({ course(first, 1), course(second, 2, 50) })).isEmpty(), "set-up");
        // Stalled before the start, so the course cannot rise until the program has had to reopen
        // it.
        QVERIFY(run.sim->setStalled(kAccount, first, true));
        // Must exist before the run starts, or an early end would be missed.
        QSignalSpy ended(&run.rig->courses(), &CourseAutomation::runEnded);
        const QString list = run.sim->url(QStringLiteral("/portal/courses.action"));
        QVERIFY(run.rig->open(list, QStringLiteral("课件名称")) && run.rig->start(1));
        QTRY_VERIFY_WITH_TIMEOUT(run.rig->countStatus(kReopened) >= 1, 2 * kRunMs);
        // Lets the tick in progress finish, so that no tick sees the simulator change halfway.
        QTRY_VERIFY(!run.rig->courses().cycle().tickRunning());
        QVERIFY(run.sim->setStalled(kAccount, first, false));
        // Ends the session while the run goes on, which forces at least one of the re-logins
        // counted below.
        QVERIFY(run.sim->expire(kAccount));
        QTRY_VERIFY_WITH_TIMEOUT(ended.count() >= 1, 3 * kRunMs);
        QCOMPARE(run.progress(first), 100);
        QCOMPARE(run.progress(second), 100);

        const QString path = HistoryStore::pathIn(run.rig->dataDir());
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        // The mask drops the file type bits. What is left must be read and write for the owner and
        // nothing for others.
        QCOMPARE(int(st.st_mode & 0777), 0600);
        HistoryStore history(path, HistoryStore::Access::Read);
        const QList<HistoryRun> runs = history.runs();
        // The reopening, the new login and the change of course all belong to one run and must not
        // start another.
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs[0].learner, QStringLiteral("学员"));
        QCOMPARE(runs[0].mode, 1);
        QCOMPARE(runs[0].how, QStringLiteral("ran_out"));
        QCOMPARE(runs[0].courseList, list);
        QVERIFY(runs[0].startedWall > 0 && runs[0].endedWall >= runs[0].startedWall);

        const QList<HistoryEvent> events = history.events(runs[0].id);
        QCOMPARE(events.first().kind, QStringLiteral("login"));
        // Times count from the start of the run, where the first sample lies at 0, so the login
        // before it is zero or negative.
        QVERIFY(events.first().at <= 0);
        QCOMPARE(countKind(events, "login"), 1);
        // The simulator's logins: the first, then one for each re-login the history names.
        QCOMPARE(countKind(events, "relogin"), run.userCount("loginsOk") - 1);
        QVERIFY(countKind(events, "relogin") >= 1);
        QCOMPARE(countKind(events, "relogin_failed"), run.userCount("loginsFailed"));
        QCOMPARE(countKind(events, "stall_reopen"), run.rig->countStatus(kReopened));
        // A lower bound only: the first opening plus one for each reopening, as a re-login can
        // open the course once more.
        QVERIFY(run.opens(first) >= 1 + countKind(events, "stall_reopen"));
        QCOMPARE(countKind(events, "course_switch"), 1);
        // The count checked just above makes sure that there is an event to find, so the iterator
        // can be used below.
        const auto sw = std::find_if(events.begin(), events.end(),
            [](const HistoryEvent& e) { return e.kind == QLatin1String("course_switch"); });
        QCOMPARE(sw->detail, first + QStringLiteral(" → ") + second);
        QCOMPARE(run.opens(second), 1);

        const QList<HistorySample> samples = history.samples(runs[0].id);
        QVERIFY(samples.size() >= 3);
        QCOMPARE(samples.first().course, first);
        QCOMPARE(samples.first().progressText, QStringLiteral("0%"));
        QCOMPARE(samples.first().at, 0);
        // One row a tick, the list's first, studied.
        for (const QList<HistorySample>& tick : ticksOf(samples)) {
            QCOMPARE(tick.size(), 1);
            QVERIFY(tick.first().current);
        }
        const auto firstOfSecond = std::find_if(
            samples.begin(), samples.end(), [&](const HistorySample& s) { return s.course == second; });
        QVERIFY(firstOfSecond != samples.end());
        // Not exactly 50, since the course may have gained something before its first reading.
        QVERIFY(*firstOfSecond->progress >= 50);
        QVERIFY(neverFalls(samples, first));
        QVERIFY(neverFalls(samples, second));

        // Built from the rows just read back, so it also shows that the file holds enough for a
        // report.
        const RunSummary summary = HistoryReport::summarize(runs[0], samples, events);
        QCOMPARE(summary.courses.size(), 2);
        QVERIFY(summary.courses[0].finished && summary.courses[1].finished);
        // The stalled stretch did not rise; the rest did.
        QVERIFY(summary.risingMs > 0 && summary.risingMs < summary.durationMs);
    }

    // Auto-switch 2 over a special class, over a history file that is not
    // SQLite: that file is set aside and the run goes into a new one.
    void specialClassRunIntoANewHistory()
    {
        Run run;
        const QString one = QStringLiteral("班课一");
        const QString two = QStringLiteral("班课二");
        QVERIFY2(
            run.begin(scenario({},
                          { specialClass(QStringLiteral("一班"), { course(one, 1), course(two, 1, 40) }) }))
                .isEmpty(),
            "set-up");
        // The bad file is laid down before the run starts, so the history meets it when it is
        // first opened. The inner block closes it, which puts its bytes on disk.
        const QString path = HistoryStore::pathIn(run.rig->dataDir());
        {
            QFile junk(path);
            QVERIFY(junk.open(QIODevice::WriteOnly));
            junk.write("this is not a database\n");
        }
        // Answers the run's questions in advance, so no dialog waits for a user. The chosen
        // netSpeed of 0 must come back in the recorded choices.
        DialogAnswers answers;
        answers.scripted = true;
        answers.netSpeed = 0;
        run.rig->courses().setAnswers(answers);
        QSignalSpy ended(&run.rig->courses(), &CourseAutomation::runEnded);
        QVERIFY(run.rig->open(
            run.sim->url(QStringLiteral("/portal/classes.action")), QStringLiteral("我的专题班")));
        QVERIFY(run.rig->start(2));
        QTRY_VERIFY_WITH_TIMEOUT(ended.count() >= 1, 2 * kRunMs);

        const QStringList aside
            = QDir(run.rig->dataDir()).entryList({ QStringLiteral("history.sqlite.bad-*") }, QDir::Files);
        QCOMPARE(aside.size(), 1);
        // Joined without a separator, so this relies on dataDir() ending in a slash.
        QFile old(run.rig->dataDir() + aside.first());
        QVERIFY(old.open(QIODevice::ReadOnly));
        // Setting the file aside must keep its bytes, as it may be all that is left of somebody's
        // history.
        QCOMPARE(old.readAll(), QByteArray("this is not a database\n"));

        HistoryStore history(path, HistoryStore::Access::Read);
        const QList<HistoryRun> runs = history.runs();
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs[0].mode, 2);
        QCOMPARE(runs[0].how, QStringLiteral("ran_out"));
        // Compared as text, so the compact form and the alphabetical order of the keys matter as
        // well as the values.
        QCOMPARE(runs[0].choices,
            QStringLiteral("{\"courses\":\"all\",\"netSpeed\":0,\"quickSwitch\":false,\"specialClass\":1}"));
        // The run was started on the list of classes, classes.action, but must record the page of
        // the class it went into. The two paths differ, so the first cannot pass for the second.
        QVERIFY(runs[0].courseList.contains(QStringLiteral("/portal/class.action")));

        const QList<HistoryEvent> events = history.events(runs[0].id);
        QCOMPARE(countKind(events, "relogin"), run.userCount("loginsOk") - 1);
        QCOMPARE(countKind(events, "course_switch"), 1);
        const QList<HistorySample> samples = history.samples(runs[0].id);
        const QList<QList<HistorySample>> ticks = ticksOf(samples);
        // With a single tick the first and the last would be the same, and the checks on both ends
        // would say little.
        QVERIFY(ticks.size() >= 2);
        // Every tick read both ticked courses, one of them studied.
        for (const QList<HistorySample>& tick : ticks) {
            QCOMPARE(tick.size(), 2);
            QCOMPARE(tick[0].course, one);
            QCOMPARE(tick[1].course, two);
            // Adding the two flags as numbers gives 1 only if exactly one course is being studied.
            QCOMPARE(int(tick[0].current) + int(tick[1].current), 1);
        }
        // The second course begins at 40 and is not the one studied yet, so the first tick must
        // read just that.
        QCOMPARE(ticks.first()[1].progressText, QStringLiteral("40%"));
        QVERIFY(ticks.first()[0].current);
        // The tick that ended the run read what the simulator credited.
        QCOMPARE(ticks.last()[0].progress, std::optional<int>(run.progress(one)));
        QCOMPARE(ticks.last()[1].progress, std::optional<int>(run.progress(two)));
        QCOMPARE(run.progress(one), 100);
        QVERIFY(neverFalls(samples, one));
        QVERIFY(neverFalls(samples, two));
    }
};

KOVREL_GUI_TEST_MAIN(TestStudyHistory)
#include "tst_studyhistory.moc"
