/*
 * Starts the built program as a child process and judges it from outside, by its output, exit
 * code, /proc entries and the files it leaves. Each study gets a temporary home through the XDG
 * variables, so the user's own data stays out of it. Tests that disturb a running study first wait
 * for a known log line, because a signal or a second start that came too early would meet a
 * program still starting up. Reading /proc ties these tests to Linux.
 */
#include "history/HistoryStore.h"
#include "history/RunResume.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>

namespace {

// The processes below `pid` (children, theirs, and so on), read from /proc.
QList<qint64> descendants(qint64 pid)
{
    // A breadth-first walk: `open` holds the processes still to be looked at, `found` the result
    // without the root. If 100 started 101 and 101 started 102, `open` goes from {100} to {101} to
    // {102} to empty, and `found` ends as {101, 102}.
    QList<qint64> found;
    QList<qint64> open { pid };
    while (!open.isEmpty()) {
        const qint64 parent = open.takeFirst();
        // The kernel lists children per thread, under the one that started them, so every task of
        // the process is read and not just the main one.
        QDir tasks(QStringLiteral("/proc/%1/task").arg(parent));
        for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile children(tasks.filePath(task + QStringLiteral("/children")));
            // A thread or process may end between the listing and the open; it is passed over.
            if (!children.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray& child : children.readAll().split(' ')) {
                bool ok = false;
                const qint64 id = child.trimmed().toLongLong(&ok);
                // An empty piece, as a trailing space in the file leaves, fails the conversion and
                // is dropped. The contains() test keeps an id from being queued twice.
                if (ok && !found.contains(id)) {
                    found << id;
                    open << id;
                }
            }
        }
    }
    return found;
}

// Gone, or a zombie that only waits for its reaper.
bool ended(qint64 pid)
{
    // A process that has exited keeps its /proc entry until its parent collects it, so a missing
    // file alone would not be a sufficient test.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return true;
    return status.readAll().contains("State:\tZ");
}

QProcessEnvironment homeIn(const QTemporaryDir& home)
{
    // Starts from the caller's environment, so that the program still finds its libraries and
    // display, and replaces only the two folders it would write to.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    return env;
}

} // namespace

// `kovrel --demo` runs a whole study on its own simulator, in a data folder
// of its own, and ends cleanly with --exit-when-done.
class DemoRunTest : public QObject {
    Q_OBJECT
private slots:
    void wholeRunInItsOwnFolder();
    void signalEndsTheRunCleanly_data();
    void signalEndsTheRunCleanly();
    void secondProcessOnTheFolderIsRefused_data();
    void secondProcessOnTheFolderIsRefused();
    void helpNamesTheProgram();
};

// Lets a study run to its natural end and looks for three milestones in the output: the login, the
// start of the automatic mode and the last course.
void DemoRunTest::wholeRunInItsOwnFolder()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QProcess kovrel;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    kovrel.setProcessEnvironment(env);
    kovrel.setProcessChannelMode(QProcess::MergedChannels);
    kovrel.start(QStringLiteral(KOVREL_BIN),
        { QStringLiteral("--demo"), QStringLiteral("--headless"), QStringLiteral("--time-scale"),
            QStringLiteral("0.05"), QStringLiteral("--exit-when-done") });
    QVERIFY(kovrel.waitForStarted());
    // QVERIFY2 leaves the function when it fails, so the output is collected and a hanging process
    // killed before the result is checked. The wait is at most 600000 ms, ten minutes.
    const bool finished = kovrel.waitForFinished(600000);
    const QString output = QString::fromUtf8(kovrel.readAll());
    if (!finished)
        kovrel.kill();
    QVERIFY2(finished, qPrintable(output.right(3000)));
    QCOMPARE(kovrel.exitStatus(), QProcess::NormalExit);
    QVERIFY2(kovrel.exitCode() == 0, qPrintable(output.right(3000)));

    QVERIFY(output.contains(QStringLiteral("登陆成功！")));
    QVERIFY(output.contains(QStringLiteral("系统已进入自动换课1学习所有“未完成课程”的模式。")));
    QVERIFY(output.contains(QStringLiteral("已经是最后一门课程了")));

    const QString data = home.filePath(QStringLiteral("data/pelmar/kovrel_201501/"));
    // The database must be in the demo subfolder and not in the folder above it, where a normal
    // run would keep the user's learners.
    QVERIFY(QFile::exists(data + QStringLiteral("demo/dbase.fgb")));
    QVERIFY(!QFile::exists(data + QStringLiteral("dbase.fgb")));
}

// `name` is what the log and the history must call the signal; `resumable` selects which of the
// two history outcomes the test expects.
void DemoRunTest::signalEndsTheRunCleanly_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("resumable");
    QTest::newRow("SIGTERM: a shutdown or a service stop") << int(SIGTERM) << "SIGTERM" << true;
    QTest::newRow("SIGHUP: the terminal closed") << int(SIGHUP) << "SIGHUP" << true;
    QTest::newRow("SIGINT: the user's Ctrl+C") << int(SIGINT) << "SIGINT" << false;
}

// Every signal ends the run the clean way; what the history keeps says whether
// the user stopped it (not to be resumed) or the system did (to be resumed).
void DemoRunTest::signalEndsTheRunCleanly()
{
    QFETCH(int, signalNumber);
    QFETCH(QString, name);
    QFETCH(bool, resumable);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QProcess kovrel;
    QProcessEnvironment env = homeIn(home);
    // The store's password reaches the program, and none of the processes it starts.
    env.insert(QStringLiteral("KOVREL_DB_PASSWORD"), QStringLiteral("demo-store-password"));
    kovrel.setProcessEnvironment(env);
    kovrel.setProcessChannelMode(QProcess::MergedChannels);
    // A slow scale: the study is still running when the signal comes.
    kovrel.start(QStringLiteral(KOVREL_BIN),
        { QStringLiteral("--demo"), QStringLiteral("--headless"), QStringLiteral("--time-scale"),
            QStringLiteral("0.2") });
    QVERIFY(kovrel.waitForStarted());
    QString output;
    // readAll() takes what it returns out of the pipe, so each piece is added to `output`. The
    // wait also ends when the process does, which is why the next check asks for Running: an early
    // crash then fails at once and not after 300 seconds.
    const bool studying = QTest::qWaitFor(
        [&] {
            output += QString::fromUtf8(kovrel.readAll());
            return output.contains(QStringLiteral("系统已进入自动换课1学习所有“未完成课程”的模式。"))
                || kovrel.state() == QProcess::NotRunning;
        },
        300000);
    QVERIFY2(studying && kovrel.state() == QProcess::Running, qPrintable(output.right(3000)));
    // Listed while the program is alive: once it exits, processes it leaves behind get another
    // parent and could no longer be reached from its id.
    const QList<qint64> children = descendants(kovrel.processId());
    QVERIFY(!children.isEmpty()); // the simulator at least
    int engines = 0;
    for (qint64 child : children) {
        // This file shows the environment a process was started with, which is where an inherited
        // password would appear.
        QFile environ(QStringLiteral("/proc/%1/environ").arg(child));
        if (!environ.open(QIODevice::ReadOnly))
            continue; // gone meanwhile
        const QByteArray all = environ.readAll();
        QVERIFY2(!all.contains("KOVREL_DB_PASSWORD"),
            qPrintable(QStringLiteral("process %1 inherited it").arg(child)));
        QFile command(QStringLiteral("/proc/%1/cmdline").arg(child));
        // The condition adds 1 for each web engine process and 0 for any other, or for one that
        // has gone.
        engines += command.open(QIODevice::ReadOnly) && command.readAll().contains("QtWebEngineProcess");
    }
    // Without this, the environment check could pass without having looked at a single browser
    // process.
    QVERIFY(engines > 0);

    ::kill(pid_t(kovrel.processId()), signalNumber);
    // A few seconds are enough on an idle machine; the bound allows for a busy one.
    const bool finished = kovrel.waitForFinished(60000);
    output += QString::fromUtf8(kovrel.readAll());
    if (!finished)
        kovrel.kill();
    QVERIFY2(finished, qPrintable(output.right(3000)));
    // NormalExit means that the program handled the signal and returned by itself; a process
    // killed by the signal would report CrashExit.
    QCOMPARE(kovrel.exitStatus(), QProcess::NormalExit);
    // The shell convention of 128 plus the signal number: SIGTERM (15) gives 143, SIGHUP (1) gives
    // 129 and SIGINT (2) gives 130.
    QCOMPARE(kovrel.exitCode(), 128 + signalNumber);
    QVERIFY2(output.contains(name + QStringLiteral(" received: stopping the study and exiting")),
        qPrintable(output.right(3000)));
    QVERIFY(output.contains(QStringLiteral("study stopped: ") + name));
    // Polled for up to 30 seconds per process, since a helper may end a little later than the
    // program that started it.
    for (qint64 child : children)
        QTRY_VERIFY2_WITH_TIMEOUT(
            ended(child), qPrintable(QStringLiteral("process %1 is left").arg(child)), 30000);

    const QString data = home.filePath(QStringLiteral("data/pelmar/kovrel_201501/demo/"));
    // Opened only after the program has ended, and for reading, so the test sees the history as
    // the run left it.
    HistoryStore history(HistoryStore::pathIn(data), HistoryStore::Access::Read);
    const QList<HistoryRun> runs = history.runs();
    QCOMPARE(runs.size(), 1);
    // The result wraps an optional run: value_or() turns a failed read into "no run", and
    // has_value() then tells whether a run is waiting to be resumed.
    QCOMPARE(RunResume::unfinishedRun(data).value_or(std::nullopt).has_value(), resumable);
    if (resumable) {
        QVERIFY2(
            output.contains(QStringLiteral("kovrel --resume carries it on")), qPrintable(output.right(3000)));
        const QList<HistoryEvent> events = history.events(runs.first().id);
        // A system signal leaves an "interrupted" event with the signal's name on the run; the
        // user's Ctrl+C, in the other branch, is instead recorded as how the run ended.
        QVERIFY(std::any_of(events.begin(), events.end(), [&](const HistoryEvent& e) {
            return e.kind == QLatin1String("interrupted") && e.detail == name;
        }));
    } else {
        QCOMPARE(runs.first().how, QStringLiteral("stopped: ") + name);
    }
}

// The flag decides whether --headless is passed, and with it where the first process's log is read
// and what the second is expected to say.
void DemoRunTest::secondProcessOnTheFolderIsRefused_data()
{
    QTest::addColumn<bool>("withWindows");
    QTest::newRow("headless: the second names the first") << false;
    QTest::newRow("with windows: the second brings the first's window forward") << true;
}

// Two processes studying from one data folder would open every course twice:
// the second exits 2, naming the first or, with a window, bringing the
// first's window to the front; the first studies on.
void DemoRunTest::secondProcessOnTheFolderIsRefused()
{
    QFETCH(bool, withWindows);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    // Without --exit-when-done and at a slow scale, the first process is still at work when the
    // second one starts.
    QStringList args { QStringLiteral("--demo"), QStringLiteral("--time-scale"), QStringLiteral("0.2") };
    if (!withWindows)
        args << QStringLiteral("--headless");
    QProcess first;
    first.setProcessEnvironment(homeIn(home));
    first.setProcessChannelMode(QProcess::MergedChannels);
    first.start(QStringLiteral(KOVREL_BIN), args);
    QVERIFY(first.waitForStarted());
    // With a window the log goes to its file only.
    const QString logFile = home.filePath(QStringLiteral("data/pelmar/kovrel_201501/demo/kovrel.log"));
    QString output;
    // Leaves the whole log so far in `output` either way: the file is read anew from its start on
    // each call, while the pipe yields only new text, which is appended.
    const auto firstSaid = [&](const QString& text) {
        output = withWindows ? QString::fromUtf8(TestFiles::bytesOf(logFile))
                             : output + QString::fromUtf8(first.readAll());
        return output.contains(text);
    };
    // The login line shows that the first process is past its start and using the folder, so the
    // second one is sure to find it taken.
    const bool started = QTest::qWaitFor(
        [&] { return firstSaid(QStringLiteral("自动登陆中")) || first.state() == QProcess::NotRunning; },
        240000);
    QVERIFY2(started && first.state() == QProcess::Running, qPrintable(output.right(3000)));

    QProcess second;
    second.setProcessEnvironment(homeIn(home));
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(QStringLiteral(KOVREL_BIN), args);
    QVERIFY(second.waitForFinished(60000));
    const QString refused = QString::fromUtf8(second.readAll());
    QCOMPARE(second.exitCode(), 2);
    // The space after %1 ends the number, so process 123 is not mistaken for 1234.
    QVERIFY2(refused.contains(QStringLiteral("is in use: kovrel process %1 ").arg(first.processId())),
        qPrintable(refused));
    // The refusal has to come before any login; a second session on the portal would already be
    // too much.
    QVERIFY2(!refused.contains(QStringLiteral("自动登陆中")), qPrintable(refused));
    // One comparison serves both rows: the sentence must be there with windows and must be absent
    // when headless.
    QCOMPARE(refused.contains(QStringLiteral("window was brought to the front")), withWindows);
    if (withWindows) {
        // The second process has already exited by now, but the first handles the request in its
        // own time, so its log is polled for up to 30 seconds.
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         return firstSaid(QStringLiteral(
                             "a second start on this data folder: the window is brought to the front"));
                     },
                     30000),
            qPrintable(output.right(3000)));
    }
    // Being asked to come forward must not end the first study; it is stopped only by the SIGTERM
    // that follows.
    QCOMPARE(first.state(), QProcess::Running);

    ::kill(pid_t(first.processId()), SIGTERM);
    QVERIFY(first.waitForFinished(60000));
}

void DemoRunTest::helpNamesTheProgram()
{
    QProcess kovrel;
    kovrel.start(QStringLiteral(KOVREL_BIN), { QStringLiteral("--help") });
    QVERIFY(kovrel.waitForFinished(60000));
    QCOMPARE(kovrel.exitCode(), 0);
    // Only standard output is read, so help printed to standard error would fail the check on the
    // first line.
    const QStringList lines = QString::fromUtf8(kovrel.readAllStandardOutput()).split(QLatin1Char('\n'));
    QVERIFY2(lines.first().startsWith(QStringLiteral("Usage: kovrel ")), qPrintable(lines.first()));
    for (const char* option : { "--data-dir DIR", "--config FILE", "--time-scale X", "--headless", "--demo",
             "--login NAME", "--open URL", "--click TEXT", "--auto MODE", "--special-class N",
             "--courses LIST", "--net-speed N", "--quick-switch", "--exit-when-done", "--url URL",
             "--account ACC", "--minutes M" }) {
        // One line per option: the name and its description together.
        const QString start = QStringLiteral("  ") + QLatin1String(option) + QLatin1Char(' ');
        // `start` ends in a space, so "  --demo " is not satisfied by a longer option that begins
        // the same way.
        const auto line = std::find_if(
            lines.begin(), lines.end(), [&start](const QString& l) { return l.startsWith(start); });
        QVERIFY2(line != lines.end(), option);
        // What follows the option must be more than 10 characters after trimming, so a bare name
        // without a description fails.
        QVERIFY2(line->mid(start.size()).trimmed().size() > 10, option);
    }
}

QTEST_GUILESS_MAIN(DemoRunTest)
#include "tst_demo.moc"
