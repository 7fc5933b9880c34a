// The scripted run of the real program: --login, --open/--click, --auto and
// --exit-when-done, checked by exit code and by what the simulator credited.
#include "support/StudyRun.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace StudyRun;

// Each test starts its own simulator, lets prepare() enrol a learner in a fresh folder and then
// starts the program on that folder. The simulator's records are read afterwards, so a good exit
// code alone does not pass.
class ScriptTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    // Returns a new list on each call, so callers may append to it. The global options stand first
    // and the subcommand or script follows. It needs the folder made by init().
    QStringList common() const
    {
        return { QStringLiteral("--data-dir"), m_dir->path(), QStringLiteral("--config"),
            m_dir->filePath("kovrel.ini"), QStringLiteral("--time-scale"), QString::number(kScale),
            QStringLiteral("--headless") };
    }

    // Call it after sim.start(), as the simulator's host goes into the settings and its URL into
    // the learner's record. It truncates kovrel.ini, so further settings have to be appended
    // afterwards.
    bool prepare(const SimServer& sim)
    {
        QFile ini(m_dir->filePath("kovrel.ini"));
        if (!ini.open(QIODevice::WriteOnly))
            return false;
        ini.write(QStringLiteral("[portal]\nhost=%1\n").arg(sim.host()).toUtf8());
        ini.close();
        QProcess add;
        add.start(QStringLiteral(KOVREL_BIN),
            common() << QStringLiteral("learners") << QStringLiteral("add") << QStringLiteral("学员")
                     << QStringLiteral("--url") << sim.url(QStringLiteral("/portal/login.action"))
                     << QStringLiteral("--account") << kAccount << QStringLiteral("--minutes")
                     << QStringLiteral("60"));
        add.write(kPassword.toUtf8() + '\n');
        add.closeWriteChannel();
        // A timeout and a non-zero exit code both give false, so a test stops before it runs a
        // script without a learner.
        return add.waitForFinished(60000) && add.exitCode() == 0;
    }

    // Runs the program to its end; -1 when it did not end in time.
    int run(const QStringList& script)
    {
        QProcess kovrel;
        kovrel.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        kovrel.start(QStringLiteral(KOVREL_BIN),
            common() << QStringLiteral("--login") << QStringLiteral("学员") << script
                     << QStringLiteral("--exit-when-done"));
        if (!kovrel.waitForFinished(180000)) {
            // The second wait collects the killed process, so that QProcess is not destroyed while
            // its child is still running.
            kovrel.kill();
            kovrel.waitForFinished();
            return -1;
        }
        // A crash is folded into -1 as well. An exit with code 3 gives 3, while a crash or a
        // timeout gives -1, which no caller can mistake for the program's own answer.
        return kovrel.exitStatus() == QProcess::NormalExit ? kovrel.exitCode() : -1;
    }

private slots:
    void init()
    {
        // Replacing the pointer deletes the previous test's folder with its settings and learner,
        // so no test sees another's data.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void mode1ExitsWhenTheListIsDone()
    {
        SimServer sim(
            scenario({ course(QStringLiteral("课程一"), 1), course(QStringLiteral("课程二"), 1) }), kScale);
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        QVERIFY(prepare(sim));
        QCOMPARE(run({ QStringLiteral("--open"), QStringLiteral("/portal/index.action"),
                     QStringLiteral("--click"), QStringLiteral("未完成课程"), QStringLiteral("--auto"),
                     QStringLiteral("1"), QStringLiteral("--net-speed"), QStringLiteral("0") }),
            0);
        // Both courses must be full: exit code 0 alone would not show that the run went past the
        // first one.
        QCOMPARE(
            sim.course(kAccount, QStringLiteral("课程一")).value(QStringLiteral("progress")).toInt(), 100);
        QCOMPARE(
            sim.course(kAccount, QStringLiteral("课程二")).value(QStringLiteral("progress")).toInt(), 100);
    }

    void mode2ExitsWhenTheChosenCoursesAreDone()
    {
        // Two courses in one class, of which only the first is chosen: "--special-class 1" and
        // "--courses 1" count from 1 and so pick 一班 and 选中.
        const QJsonArray chosen { course(QStringLiteral("选中"), 1), course(QStringLiteral("未选"), 1) };
        const QJsonObject cls { { QStringLiteral("name"), QStringLiteral("一班") },
            { QStringLiteral("courses"), chosen } };
        // The ordinary course list is empty, so any credit can come only from the class.
        SimServer sim(scenario({}, { cls }), kScale);
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        QVERIFY(prepare(sim));
        QCOMPARE(run({ QStringLiteral("--open"), QStringLiteral("/portal/index.action"),
                     QStringLiteral("--click"), QStringLiteral("我的专题班"), QStringLiteral("--auto"),
                     QStringLiteral("2"), QStringLiteral("--special-class"), QStringLiteral("1"),
                     QStringLiteral("--courses"), QStringLiteral("1") }),
            0);
        QCOMPARE(sim.course(kAccount, QStringLiteral("选中")).value(QStringLiteral("progress")).toInt(), 100);
        // Credited seconds are checked rather than progress, as even a short play of the wrong
        // course would show there.
        QCOMPARE(
            sim.course(kAccount, QStringLiteral("未选")).value(QStringLiteral("creditedSeconds")).toDouble(),
            0.0);
    }

    // The course list breaks for good mid-run: the run is given up after
    // study/giveUpMinutes, with its own exit code.
    void faultyPortalGivesUpWithCode3()
    {
        // A length of 600, against 1 in the other tests, keeps the course from finishing before
        // the run is given up.
        SimServer sim(scenario({ course(QStringLiteral("课程一"), 600) }), kScale);
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        QVERIFY(prepare(sim));
        QFile ini(m_dir->filePath("kovrel.ini"));
        // Append keeps the portal section written by prepare(); opening for writing alone would
        // empty the file and lose the host.
        QVERIFY(ini.open(QIODevice::Append));
        ini.write("[study]\ngiveUpMinutes=5\n");
        ini.close();
        // The process is handled here and not through run(), which blocks until the end, because
        // the portal has to break while the program is studying.
        QProcess kovrel;
        kovrel.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        kovrel.start(QStringLiteral(KOVREL_BIN),
            common() << QStringLiteral("--login") << QStringLiteral("学员") << QStringLiteral("--open")
                     << QStringLiteral("/portal/index.action") << QStringLiteral("--click")
                     << QStringLiteral("未完成课程") << QStringLiteral("--auto") << QStringLiteral("1")
                     << QStringLiteral("--net-speed") << QStringLiteral("0")
                     << QStringLiteral("--exit-when-done"));
        // One play click shows that the course list was read and a course was opened. An error set
        // earlier could hit the start instead of a run in progress.
        QTRY_VERIFY_WITH_TIMEOUT(sim.user(kAccount).value(QStringLiteral("playClicks")).toInt() >= 1, 120000);
        QCOMPARE(sim.post(QStringLiteral("/__sim/error?path=/portal/courses.action&status=500")), 200);
        QVERIFY(kovrel.waitForFinished(180000));
        QCOMPARE(kovrel.exitStatus(), QProcess::NormalExit);
        QCOMPARE(kovrel.exitCode(), 3);
        // An unfinished course rules out that the run ended because its work was done.
        QVERIFY(
            sim.course(kAccount, QStringLiteral("课程一")).value(QStringLiteral("progress")).toInt() < 100);
    }

    void refusedStartExitsNonZero()
    {
        SimServer sim(scenario({ course(QStringLiteral("课程一"), 1) }), kScale);
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        QVERIFY(prepare(sim));
        // The script leaves out the --click of the other tests, so --auto 1 is asked for with no
        // course list opened.
        const int code = run({ QStringLiteral("--open"), QStringLiteral("/portal/index.action"),
            QStringLiteral("--auto"), QStringLiteral("1") });
        // Above 0 and not merely different from 0: run() gives -1 for a crash or a timeout, and
        // neither counts as a refusal.
        QVERIFY2(code > 0, qPrintable(QString::number(code)));
        // No play click means that the refusal came before any course was touched.
        QCOMPARE(sim.user(kAccount).value(QStringLiteral("playClicks")).toInt(), 0);
    }
};

QTEST_GUILESS_MAIN(ScriptTest)
#include "tst_script.moc"
