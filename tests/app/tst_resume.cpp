// A headless run killed with SIGKILL mid-run, then `--resume`: the history
// the killed process left opens, and the resumed run logs the same learner
// in, reaches the same course list and studies to the end.
#include "history/HistoryStore.h"
#include "support/ProgramRun.h"
#include "support/SimServer.h"
#include "support/TestFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

constexpr double kScale = 0.02;
// The same value as kScale, spelled out for the command line. The two have to be changed together,
// or the simulator and the program run at different speeds.
const QString kScaleText = QStringLiteral("0.02");
const QString kAccount = QStringLiteral("zhang");
const QString kLearner = QStringLiteral("学员");

// A course that starts at 0; a caller that wants another progress overwrites the value afterwards.
QJsonObject course(const QString& name, int minutes)
{
    return { { QStringLiteral("name"), name }, { QStringLiteral("requiredMinutes"), minutes },
        { QStringLiteral("progress"), 0 } };
}

// The long course gives the test time to kill the program before it is finished, and the short one
// shows that the resumed run goes on to the next course on the list.
QByteArray scenario()
{
    QJsonObject user { { QStringLiteral("account"), kAccount },
        { QStringLiteral("password"), QStringLiteral("secret") },
        { QStringLiteral("displayName"), QStringLiteral("张三") },
        { QStringLiteral("courses"),
            QJsonArray { course(QStringLiteral("长课程"), 20), course(QStringLiteral("短课程"), 2) } } };
    // A class whose one course is done: an auto-switch 2 run over it has nothing left.
    QJsonObject done = course(QStringLiteral("班课一"), 1);
    // Replaces the 0 that course() has set, since inserting an existing key overwrites its value.
    done.insert(QStringLiteral("progress"), 100);
    user.insert(QStringLiteral("classes"),
        QJsonArray { QJsonObject { { QStringLiteral("name"), QStringLiteral("专题班一") },
            { QStringLiteral("courses"), QJsonArray { done } } } });
    const QJsonObject root { { QStringLiteral("heartbeatSeconds"), 5 },
        { QStringLiteral("users"), QJsonArray { user } } };
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

using Result = ProgramRun;

} // namespace

// The tests share one simulator and one history, and they build on each other in the order they
// are declared: first an empty history, then a killed run, then runs over courses that are already
// finished. Moving one changes the login counts and the run lists that the others expect.
class TestResume : public QObject {
    Q_OBJECT

    SimServer m_sim { scenario(), kScale };
    QTemporaryDir m_dir;

    // The slash at the end matters to HistoryStore::pathIn(), which is given this same text to
    // find the file the program writes.
    QString dataDir() const { return m_dir.filePath(QStringLiteral("data")) + QLatin1Char('/'); }
    // The time scale is part of every call here, so no test can start the program at a pace other
    // than the simulator's.
    QStringList common() const
    {
        return { QStringLiteral("--data-dir"), dataDir(), QStringLiteral("--config"),
            m_dir.filePath(QStringLiteral("kovrel.ini")), QStringLiteral("--time-scale"), kScaleText };
    }

    Result kovrel(const QStringList& args, const QByteArray& input = {}, int timeoutMs = 120000)
    {
        return runProgram(common() + args, input, timeoutMs);
    }

    // A missing course or value reads as -1, apart from a course at 0.
    int progress(const QString& name) const
    {
        return m_sim.course(kAccount, name).value(QStringLiteral("progress")).toInt(-1);
    }

    // Opens the history anew for reading on each call, while the program may still be writing it,
    // so each poll sees what has been stored by then. Without a run it gives 0, so the caller can
    // start polling before the program has written anything.
    int samplesRecorded() const
    {
        HistoryStore history(HistoryStore::pathIn(dataDir()), HistoryStore::Access::Read);
        const QList<HistoryRun> runs = history.runs();
        return runs.isEmpty() ? 0 : int(history.samples(runs.constLast().id).size());
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_sim.start(), qPrintable(m_sim.errorString()));
        QVERIFY(m_dir.isValid());
        QFile ini(m_dir.filePath(QStringLiteral("kovrel.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[portal]\nhost=" + m_sim.host().toUtf8() + "\n");
        ini.close();
        const Result added
            = kovrel({ QStringLiteral("learners"), QStringLiteral("add"), kLearner, QStringLiteral("--url"),
                         m_sim.url(QStringLiteral("/portal/login.action")), QStringLiteral("--account"),
                         kAccount, QStringLiteral("--minutes"), QStringLiteral("20") },
                "secret\n");
        QVERIFY2(added.exitCode == 0, qPrintable(added.out));
    }

    // Has to come before any run is recorded. Nothing to carry on counts as success, with code 0
    // and without a login at the portal.
    void nothingToResume()
    {
        const Result r = kovrel(
            { QStringLiteral("--headless"), QStringLiteral("--resume"), QStringLiteral("--exit-when-done") });
        QVERIFY2(r.exitCode == 0, qPrintable(r.out));
        QVERIFY(r.out.contains(QStringLiteral("--resume: the history holds no run without an end")));
        QCOMPARE(m_sim.user(kAccount).value(QStringLiteral("loginsOk")).toInt(), 0);
    }

    // A history that cannot be read may hold the run to carry on: --resume
    // names the damage and exits as for bad settings, touching nothing.
    void damagedHistoryIsNamed()
    {
        // A folder of its own keeps the damage away from the history that the later tests use.
        const QString folder = m_dir.filePath(QStringLiteral("damaged")) + QLatin1Char('/');
        QVERIFY(QDir().mkpath(folder));
        const QString history = HistoryStore::pathIn(folder);
        QFile file(history);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(8192, 'x'));
        file.close();
        QStringList args = common();
        // Swaps the value that follows --data-dir and leaves the other common arguments as they
        // are, so settings and time scale stay the same.
        args[args.indexOf(QStringLiteral("--data-dir")) + 1] = folder;
        const Result r = runProgram(args
            + QStringList { QStringLiteral("--headless"), QStringLiteral("--resume"),
                QStringLiteral("--exit-when-done") });
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.out.contains(QStringLiteral("--resume: the study history "))
                && r.out.contains(QStringLiteral("cannot be read: ")),
            qPrintable(r.out));
        // A damaged file must not be taken for an empty history, which would end with code 0 and
        // hide the lost run.
        QVERIFY(!r.out.contains(QStringLiteral("no run without an end")));
        // The 8192 bytes have to be there unchanged, neither repaired nor replaced by a new
        // history.
        QCOMPARE(TestFiles::bytesOf(history), QByteArray(8192, 'x'));
        QCOMPARE(m_sim.user(kAccount).value(QStringLiteral("loginsOk")).toInt(), 0);
    }

    // The run to resume brings its own learner, so naming one with --login is refused as a bad
    // command line, with code 2.
    void resumeTakesNoScriptOfItsOwn()
    {
        const Result r = kovrel({ QStringLiteral("--resume"), QStringLiteral("--login"), kLearner });
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.out.contains(QStringLiteral("--resume takes the learner")), qPrintable(r.out));
    }

    void killedRunIsCarriedToTheEnd()
    {
        const QString list = m_sim.url(QStringLiteral("/portal/courses.action"));
        // Started directly and not through runProgram(), because the test needs the process while
        // it is still running in order to kill it.
        QProcess first;
        first.setProcessChannelMode(QProcess::MergedChannels);
        // The course list is opened by address and auto mode 1 starts on it. That address, the
        // learner and the choices are what the history has to keep for the resume.
        first.start(QStringLiteral(KOVREL_BIN),
            common()
                + QStringList { QStringLiteral("--headless"), QStringLiteral("--login"), kLearner,
                    QStringLiteral("--open"), list, QStringLiteral("--auto"), QStringLiteral("1"),
                    QStringLiteral("--net-speed"), QStringLiteral("0") });
        QVERIFY(first.waitForStarted(30000));
        // The start's reading and at least one tick's are in the file.
        QTRY_VERIFY_WITH_TIMEOUT(samplesRecorded() >= 2, 180000);
        // If the long course were already done, the resume would have too little left to prove
        // anything.
        QVERIFY(progress(QStringLiteral("长课程")) < 100);
        // On Unix this sends SIGKILL, which the program cannot catch, so it has no chance to write
        // an end for its run.
        first.kill();
        QVERIFY(first.waitForFinished(30000));
        QCOMPARE(first.exitStatus(), QProcess::CrashExit);

        // Kept outside the block, because the id is needed after the resume. The block itself
        // closes the store before the next process takes up the history.
        std::optional<qint64> killedRun;
        {
            HistoryStore history(HistoryStore::pathIn(dataDir()), HistoryStore::Access::Read);
            QVERIFY2(history.open(), qPrintable(history.error()));
            const QList<HistoryRun> runs = history.runs();
            QCOMPARE(runs.size(), 1);
            // The missing end is what marks a run as one to resume, so it is checked here before
            // relying on it.
            QVERIFY(!runs[0].ended());
            QCOMPARE(runs[0].courseList, list);
            QVERIFY(history.samples(runs[0].id).size() >= 2);
            killedRun = runs[0].id;
        }

        // Ten minutes instead of the usual two, since this run has to study both courses to the
        // end.
        const Result resumed = kovrel(
            { QStringLiteral("--headless"), QStringLiteral("--resume"), QStringLiteral("--exit-when-done") },
            {}, 600000);
        QVERIFY2(resumed.exitCode == 0, qPrintable(resumed.out.right(3000)));
        QCOMPARE(progress(QStringLiteral("长课程")), 100);
        QCOMPARE(progress(QStringLiteral("短课程")), 100);
        // The killed run's login and the resumed one's.
        QCOMPARE(m_sim.user(kAccount).value(QStringLiteral("loginsOk")).toInt(), 2);

        HistoryStore history(HistoryStore::pathIn(dataDir()), HistoryStore::Access::Read);
        const QList<HistoryRun> runs = history.runs();
        // The resume does not write on in the old run. It closes that one as interrupted and
        // begins a second, which takes over the learner, mode, course list and choices.
        QCOMPARE(runs.size(), 2);
        QCOMPARE(runs[0].id, *killedRun);
        QCOMPARE(runs[0].how, QStringLiteral("interrupted"));
        QVERIFY(runs[0].endedAt > 0);
        QCOMPARE(runs[1].learner, kLearner);
        QCOMPARE(runs[1].mode, 1);
        QCOMPARE(runs[1].courseList, list);
        QCOMPARE(runs[1].choices, runs[0].choices);
        QCOMPARE(runs[1].how, QStringLiteral("ran_out"));
        const QList<HistoryEvent> events = history.events(runs[1].id);
        // The new run names the one it carries on: if the killed run has id 1, the event's detail
        // is "run 1".
        QVERIFY(std::any_of(events.begin(), events.end(), [&](const HistoryEvent& e) {
            return e.kind == QLatin1String("resumed") && e.detail == QStringLiteral("run %1").arg(*killedRun);
        }));
        // Where the killed run left the long course is where the resumed one found it, or further.
        const QList<HistorySample> before = history.samples(runs[0].id);
        const QList<HistorySample> after = history.samples(runs[1].id);
        QCOMPARE(after.first().course, QStringLiteral("长课程"));
        QVERIFY(*after.first().progress >= *before.last().progress);

        // Nothing is left to resume.
        const Result again = kovrel(
            { QStringLiteral("--headless"), QStringLiteral("--resume"), QStringLiteral("--exit-when-done") });
        QVERIFY2(again.exitCode == 0, qPrintable(again.out));
        // The count stays at 2, so this last call did not log in again.
        QCOMPARE(m_sim.user(kAccount).value(QStringLiteral("loginsOk")).toInt(), 2);
    }

    // Two ways to have nothing left. In mode 1 the list of unfinished courses is empty after the
    // test above; in mode 2 the one course of the class has been at 100 since the scenario was
    // built.
    void finishedRunWithoutItsEndIsEnded_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("choices");
        QTest::newRow("auto-switch 1: the unfinished list is empty")
            << 1 << "{\"netSpeed\":0,\"quickSwitch\":false}";
        QTest::newRow("auto-switch 2: every chosen course of the class is at 100%")
            << 2 << "{\"specialClass\":1,\"courses\":\"all\",\"netSpeed\":0,\"quickSwitch\":false}";
    }

    // A run that ran out but whose end was never written (the file was locked,
    // the power went): the resume finds nothing left and ends it as ran out,
    // with exit 0, instead of failing and being started again for ever.
    // Runs after the one above, which studied every list course to its end.
    void finishedRunWithoutItsEndIsEnded()
    {
        QFETCH(int, mode);
        QFETCH(QString, choices);
        // States the dependence on the earlier test, so that running this one alone fails here and
        // not at some later, less clear check.
        QCOMPARE(progress(QStringLiteral("长课程")), 100);
        qint64 unended = 0;
        {
            // Opened for recording to write the run by hand. beginRun() without endRun() leaves
            // the same trace as a program that stopped before it could store the end.
            HistoryStore history(HistoryStore::pathIn(dataDir()), HistoryStore::Access::Record);
            HistoryRun run;
            run.learner = kLearner;
            run.mode = mode;
            run.choices = choices;
            // The address has to fit the mode: the general course list for 1, and the page of the
            // class for 2.
            run.courseList = mode == 1 ? m_sim.url(QStringLiteral("/portal/courses.action"))
                                       : m_sim.url(QStringLiteral("/portal/class.action?id=1"));
            run.startedWall = QDateTime::currentMSecsSinceEpoch();
            unended = history.beginRun(run);
            QVERIFY(unended > 0);
        }
        // The lambda is called on the spot, so its store is closed before the program starts. The
        // count includes the run just written by hand.
        const int runsBefore = [this] {
            HistoryStore history(HistoryStore::pathIn(dataDir()), HistoryStore::Access::Read);
            return int(history.runs().size());
        }();
        const Result r = kovrel(
            { QStringLiteral("--headless"), QStringLiteral("--resume"), QStringLiteral("--exit-when-done") });
        QVERIFY2(r.exitCode == 0, qPrintable(r.out.right(3000)));
        QVERIFY2(r.out.contains(QStringLiteral("has no course left on its list: it ends as ran out")),
            qPrintable(r.out.right(3000)));
        HistoryStore history(HistoryStore::pathIn(dataDir()), HistoryStore::Access::Read);
        const QList<HistoryRun> runs = history.runs();
        // No run may be added, unlike in the killed case: the unended run itself gets its end,
        // with the same id and "ran_out" in place of "interrupted".
        QCOMPARE(int(runs.size()), runsBefore);
        QCOMPARE(runs.constLast().id, unended);
        QCOMPARE(runs.constLast().how, QStringLiteral("ran_out"));
    }
};

// Runs the private slots in the order they are declared, which the tests above rely on, and needs
// no GUI application.
QTEST_GUILESS_MAIN(TestResume)
#include "tst_resume.moc"
