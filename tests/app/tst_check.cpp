// `kovrel check` against portals that each miss one thing kovrel relies on:
// the run exits 1, the line of that step is the one that fails, the page
// analysis it names is in the data folder, and the steps after it are not
// walked. A portal whose player frame comes from another origin works, and
// the check exits 0.
#include "support/ProgramRun.h"
#include "support/SimServer.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kScale = QStringLiteral("0.02");
const QString kAccount = QStringLiteral("zhang");
const QString kPassword = QStringLiteral("secret");
const QString kLearner = QStringLiteral("学员");

// The three fixed keys are inserted after `extra` arrives, so an `extra` key of the same name is
// overwritten, while others, such as playLink, are kept.
QJsonObject course(const QString& name, QJsonObject extra = {})
{
    extra.insert(QStringLiteral("name"), name);
    extra.insert(QStringLiteral("requiredMinutes"), 2);
    extra.insert(QStringLiteral("progress"), 10);
    return extra;
}

// One learner with two courses on the list and one class of two courses;
// `portal` adds root keys, `first` keys of the first list course.
QByteArray scenario(QJsonObject portal = {}, QJsonObject first = {})
{
    const QJsonArray classCourses { course(QStringLiteral("班课一")), course(QStringLiteral("班课二")) };
    // Only 课程一 takes `first`; 课程二 and both class courses stay plain, so a row changes one course
    // and nothing around it.
    const QJsonObject user { { QStringLiteral("account"), kAccount },
        { QStringLiteral("password"), kPassword }, { QStringLiteral("displayName"), QStringLiteral("张三") },
        { QStringLiteral("courses"),
            QJsonArray { course(QStringLiteral("课程一"), first), course(QStringLiteral("课程二")) } },
        { QStringLiteral("classes"),
            QJsonArray { QJsonObject { { QStringLiteral("name"), QStringLiteral("一班") },
                { QStringLiteral("courses"), classCourses } } } } };
    // Inserted last, so `portal` can add switches such as greeting=false but cannot replace the
    // users or the heartbeat.
    portal.insert(QStringLiteral("heartbeatSeconds"), 5);
    portal.insert(QStringLiteral("users"), QJsonArray { user });
    return QJsonDocument(portal).toJson(QJsonDocument::Compact);
}

// The way to a course through the list of unfinished courses; the first course there is the one
// that `first` changes in scenario().
QStringList listArgs()
{
    return { QStringLiteral("--open"), QStringLiteral("/portal/index.action"), QStringLiteral("--click"),
        QStringLiteral("未完成课程") };
}

// The way through the special classes. scenario() has a single class, so 1 can be entered and 2
// asks for one more than there is.
QStringList classArgs(int specialClass)
{
    return { QStringLiteral("--click"), QStringLiteral("我的专题班"), QStringLiteral("--special-class"),
        QString::number(specialClass) };
}

// The lines of the check on standard output: one per step, marked ✔, ✘ or –.
QStringList stepLines(const QString& out)
{
    // Matches a mark, a space, then a count such as "3/14 " at the start of a line; other output
    // is dropped. Being static, the expression is compiled once for all rows.
    static const QRegularExpression step(QStringLiteral("^[✔✘–] \\d+/\\d+ "));
    QStringList lines;
    for (const QString& line : out.split(QLatin1Char('\n'))) {
        if (step.match(line).hasMatch())
            lines << line;
    }
    return lines;
}

} // namespace

// Runs the real program in its own process and a temporary data folder, and judges it by exit
// code, printed step lines and the files it leaves. The data-driven test puts a simulated portal
// in front of it; the other needs none, because the run ends before a portal matters.
class TestCheck : public QObject {
    Q_OBJECT

private slots:
    void missingThingFailsItsStep_data();
    void missingThingFailsItsStep();
    void unknownLearnerIsBadUse();
};

// Qt Test calls this first and then runs the test of the same name once per row. A row with exit
// code 1 names the step that must fail, both as printed and as the dump file spells it; a row with
// exit code 0 leaves both empty, and the test branches on that.
void TestCheck::missingThingFailsItsStep_data()
{
    QTest::addColumn<QByteArray>("portal");
    QTest::addColumn<QString>("storedPassword");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("failedStep"); // the step's name in its line; empty when all hold
    QTest::addColumn<QString>("dumpKey"); // the step as the dump file names it

    // Stands in the `portal` place for rows that change only the first course.
    const QJsonObject none;
    QTest::newRow("no login field") << scenario(
        { { QStringLiteral("accountField"), QStringLiteral("userCode") } })
                                    << kPassword << listArgs() << 1 << QStringLiteral("登陆口")
                                    << QStringLiteral("login-fields");
    // The portal is the plain one here; the refusal comes from storing a password that differs
    // from the portal's kPassword.
    QTest::newRow("login refused") << scenario() << QStringLiteral("not-the-password") << listArgs() << 1
                                   << QStringLiteral("提交登陆") << QStringLiteral("login");
    QTest::newRow("no greeting") << scenario({ { QStringLiteral("greeting"), false } }) << kPassword
                                 << listArgs() << 1 << QStringLiteral("问候语") << QStringLiteral("greeting");
    QTest::newRow("first heading renamed")
        << scenario({ { QStringLiteral("courseHeading"), QStringLiteral("课程名称") } }) << kPassword
        << listArgs() << 1 << QStringLiteral("课程表格") << QStringLiteral("course-table");
    QTest::newRow("no play link") << scenario(none, { { QStringLiteral("playLink"), false } }) << kPassword
                                  << listArgs() << 1 << QStringLiteral("“播放”链接")
                                  << QStringLiteral("play-links");
    QTest::newRow("fewer classes than the one asked for")
        << scenario() << kPassword << classArgs(2) << 1 << QStringLiteral("专题班的“进入”链接")
        << QStringLiteral("class-link");
    QTest::newRow("object before the player frame")
        << scenario(none, { { QStringLiteral("objectFirst"), true } }) << kPassword << listArgs() << 1
        << QStringLiteral("播放器的框架") << QStringLiteral("player-frame");
    QTest::newRow("player without start links")
        << scenario(none, { { QStringLiteral("startLinks"), QJsonArray() } }) << kPassword << listArgs() << 1
        << QStringLiteral("开始学习的链接") << QStringLiteral("start-links");
    // Scheme, host and port together make an origin, so another port is enough to put the frame on
    // a foreign one.
    QTest::newRow("player frame of another origin")
        << scenario({ { QStringLiteral("playerFrameOrigin"), QStringLiteral("second-port") } }) << kPassword
        << listArgs() << 0 << QString() << QString();
    QTest::newRow("special class entered")
        << scenario() << kPassword << classArgs(1) << 0 << QString() << QString();
}

void TestCheck::missingThingFailsItsStep()
{
    QFETCH(QByteArray, portal);
    QFETCH(QString, storedPassword);
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, failedStep);
    QFETCH(QString, dumpKey);

    // The simulator must be up before the configuration is written, since sim.host() goes into it.
    SimServer sim(portal, kScale.toDouble());
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString dataDir = dir.filePath(QStringLiteral("data"));
    QFile ini(dir.filePath(QStringLiteral("kovrel.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[portal]\nhost=%1\n").arg(sim.host()).toUtf8());
    // Closing flushes the buffered text to disk, where kovrel, a separate process, has to find it.
    ini.close();
    const QStringList common { QStringLiteral("--data-dir"), dataDir, QStringLiteral("--config"),
        ini.fileName(), QStringLiteral("--time-scale"), kScale };
    // `check --login` finds the learner by name in the store, so it is added first, in a run of
    // its own with the same data folder and configuration.
    const ProgramRun added = runProgram(common
            + QStringList { QStringLiteral("learners"), QStringLiteral("add"), kLearner,
                QStringLiteral("--url"), sim.url(QStringLiteral("/portal/login.action")),
                QStringLiteral("--account"), kAccount },
        storedPassword.toUtf8() + '\n');
    QCOMPARE(added.exitCode, 0);

    QProcess* kovrel = startProgram(common
            + QStringList { QStringLiteral("--headless"), QStringLiteral("check"), QStringLiteral("--login"),
                kLearner }
            + args,
        {}, environmentWithStorePassword(), this);
    const ProgramStreams run = finishProgram(kovrel, 240000);
    const QStringList lines = stepLines(run.out);
    // `failed` is an iterator into `lines`, so `lines` must not be changed before its last use
    // below. filter() is harmless to it, as it returns a new list.
    const auto failed = std::find_if(
        lines.begin(), lines.end(), [](const QString& line) { return line.startsWith(QStringLiteral("✘")); });
    QVERIFY2(
        run.exitCode == exitCode, qPrintable(QStringLiteral("exit %1\n%2").arg(run.exitCode).arg(run.out)));
    // Steps that are not walked are printed too, marked –, so even a failure at the very first
    // step leaves the full set of lines. Fewer than 14 means that the run broke off.
    QVERIFY2(lines.size() >= 14, qPrintable(run.out));
    // Nothing on the portal beyond what a run does: at most the one player, never a second.
    QVERIFY(sim.user(kAccount).value(QStringLiteral("playClicks")).toInt() <= 1);

    const QStringList dumps = QDir(dataDir).entryList({ QStringLiteral("check-*.txt") }, QDir::Files);
    // An empty failedStep marks the rows where everything must hold: no failed line, no dump file,
    // and at least one start link clicked on the portal.
    if (failedStep.isEmpty()) {
        QVERIFY2(failed == lines.end(), qPrintable(run.out));
        // Comparing the count of ✔ lines with all lines also rules out –, which the search for ✘
        // would not notice.
        QVERIFY(lines.filter(QRegularExpression(QStringLiteral("^✔"))).size() == lines.size());
        QVERIFY2(dumps.isEmpty(), qPrintable(dumps.join(QLatin1Char(' '))));
        QVERIFY(sim.user(kAccount).value(QStringLiteral("startClicks")).toInt() >= 1);
        return;
    }
    QVERIFY2(failed != lines.end(), qPrintable(run.out));
    // The space before the name and the text after it pin the whole name: 登陆口 has to appear as "
    // 登陆口 — 期望：", so a longer name that merely ends in it does not match.
    QVERIFY2(failed->contains(QStringLiteral(" ") + failedStep + QStringLiteral(" — 期望：")),
        qPrintable(*failed));
    QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^✘"))).size(), 1);
    // Every step before it held, every one after it was not walked.
    for (auto line = lines.begin(); line != failed; ++line)
        QVERIFY2(line->startsWith(QStringLiteral("✔")), qPrintable(*line));
    for (auto line = failed + 1; line != lines.end(); ++line)
        QVERIFY2(line->startsWith(QStringLiteral("–")), qPrintable(*line));

    // The line names its page analysis, named after the step, in the data folder.
    static const QRegularExpression named(QStringLiteral("；网页分析：(.+)$"));
    // captured(1) is empty when the pattern does not match, so the next check covers a line
    // without a dump as well as one without a path.
    const QString dump = named.match(*failed).captured(1);
    QVERIFY2(!dump.isEmpty(), qPrintable(*failed));
    QCOMPARE(QFileInfo(dump).absolutePath(), QFileInfo(dataDir).absoluteFilePath());
    QVERIFY2(
        QFileInfo(dump).fileName().startsWith(QStringLiteral("check-%1-").arg(dumpKey)), qPrintable(dump));
    // `dumps` was read from the folder itself, so this shows that the named file exists and that
    // no second one was written.
    QCOMPARE(dumps, QStringList { QFileInfo(dump).fileName() });
    const QByteArray analysis = TestFiles::bytesOf(dump);
    QVERIFY(analysis.contains("innerText"));
    // Masks out all but the read bits of group and others, which must both be clear: mode 0600
    // passes, 0640 and 0644 do not.
    QCOMPARE(
        QFileInfo(dump).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFileDevice::Permissions());
    // The log has the same line.
    QVERIFY(TestFiles::logOf(dataDir).contains(*failed));
    // The portal's own counter shows that the refused password was sent exactly twice: one retry,
    // and no further attempts.
    if (dumpKey == QLatin1String("login"))
        QCOMPARE(sim.user(kAccount).value(QStringLiteral("loginsFailed")).toInt(), 2);
}

// No learner is added to the fresh folder, so the name cannot be found. Bad use exits 2, apart
// from the 1 of a failed step, and prints no step line because the check never begins.
void TestCheck::unknownLearnerIsBadUse()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess* kovrel = startProgram(
        { QStringLiteral("--data-dir"), dir.filePath(QStringLiteral("data")), QStringLiteral("--config"),
            dir.filePath(QStringLiteral("kovrel.ini")), QStringLiteral("--headless"), QStringLiteral("check"),
            QStringLiteral("--login"), QStringLiteral("无此学员") },
        {}, environmentWithStorePassword(), this);
    const ProgramStreams run = finishProgram(kovrel);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(QStringLiteral("no learner named 无此学员")), qPrintable(run.err));
    QVERIFY2(stepLines(run.out).isEmpty(), qPrintable(run.out));
}

// A core application without a GUI is enough here, since the browser runs inside the started
// program. The moc include below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestCheck)
#include "tst_check.moc"
