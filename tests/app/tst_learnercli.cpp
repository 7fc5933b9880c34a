/*
 * Runs the built program as a child process through its learners commands and checks the exit
 * code, both output streams and the files left in the data folder. Each test row gets a fresh
 * temporary folder from init, and kovrel() joins starting a process and waiting for its end.
 * seedStore and stored open the store directly, to prepare it beforehand or to see what the
 * program really saved. The refusal tests compare the folder or the bytes of the store, so a
 * command that reports an error but still writes is caught. The prompt test alone uses a
 * pseudo-terminal, since echo is a property of a terminal and not of a pipe.
 */
#include "store/LearnerStore.h"
#include "support/ProgramRun.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

using TestFiles::bytesOf;

namespace {

// Opens the stores in seedStore and stored. addListRemove reads with it a store that the program
// created while dbPassword was empty, so it must equal the password the program uses in that case.
const QString kPassword = QStringLiteral("KTV#(^((*(#");
// The password typed for a learner. It is distinctive enough to be searched for in the output and
// in the raw bytes of the store.
const QByteArray kSecret = QByteArrayLiteral("Cli-Secret-7x");

using Run = ProgramStreams;

} // namespace

class TestLearnerCli : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Both paths lie under m_dir and are set anew by init, so they are valid only while that
    // folder lives.
    QString m_data;
    QString m_store;

    // The settings path names a file that init does not create, so the program runs without a
    // settings file unless a test puts one there, as settingsProblems does.
    QStringList common() const
    {
        return { QStringLiteral("--data-dir"), m_data, QStringLiteral("--config"),
            m_dir->filePath("none.ini") };
    }

    // Returns without waiting for the program to end, which lets concurrentAddsLoseNothing have
    // several running at once. The process must then be handed to finishProgram to get its result.
    QProcess* start(const QStringList& args, const QByteArray& input, const QByteArray& dbPassword = {})
    {
        return startProgram(args, input, environmentWithStorePassword(dbPassword), this);
    }

    Run kovrel(const QStringList& args, const QByteArray& input = {}, const QByteArray& dbPassword = {})
    {
        return finishProgram(start(args, input, dbPassword));
    }

    // Puts one learner named dup into a new store, so that a refusal has existing content it could
    // damage and the duplicate row has a name to collide with. The store object ends with this
    // method, before the callers read the file's bytes.
    void seedStore()
    {
        QVERIFY(LearnerStore::createIfMissing(m_store, kPassword,
            QStringLiteral("http://p/portal/index.action"), LearnerStore::KdfStrength::Minimum));
        LearnerStore store(m_store, kPassword);
        Learner dup;
        dup.name = QStringLiteral("dup");
        dup.url = dup.account = QStringLiteral("x");
        QCOMPARE(store.add(dup), StoreStatus::Ok);
    }

    // Opens the store afresh for each lookup, so the answer comes from the file and not from an
    // object that was already loaded. When the lookup fails, the callers compare against a default
    // Learner under a telling name, and never read the value of a failed row.
    Learner stored(const QString& name)
    {
        const Stored<Learner> row = LearnerStore(m_store, kPassword).find(name);
        if (row.ok())
            return row.value;
        Learner missing;
        missing.name = QStringLiteral("<not found>");
        return missing;
    }

private slots:
    void signalDuringThePromptTurnsTheEchoBackOn_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGINT: Ctrl+C") << int(SIGINT);
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }

    // The password prompt turns the terminal's echo off; a signal that ends
    // the program there must not leave it off for the shell that follows.
    void signalDuringThePromptTurnsTheEchoBackOn()
    {
        QFETCH(int, signalNumber);
        // The words own the bytes that argv points to, so they must stay alive and unchanged until
        // the exec. The list is complete before the first pointer is taken.
        std::vector<QByteArray> words;
        for (const QString& a : QStringList { QStringLiteral(KOVREL_BIN) } + common()
                + QStringList { "learners", "add", "n", "--url", "http://p/", "--account", "a" })
            words.push_back(a.toLocal8Bit());
        std::vector<char*> argv;
        for (QByteArray& w : words)
            argv.push_back(w.data());
        // execv finds the end of the arguments by this null pointer.
        argv.push_back(nullptr);
        int terminal = -1;
        // The child gets the new terminal as its standard streams and as its controlling terminal,
        // while the parent keeps the other end in `terminal`.
        const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
        QVERIFY(pid >= 0);
        // The child only replaces itself with the program. If that fails, _exit leaves at once, so
        // the copy of the test process does not go on to run the rest of the tests.
        if (pid == 0) {
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        QByteArray shown;
        QElapsedTimer waited;
        waited.start();
        // The prompt may arrive in several pieces, so the text is collected until it is complete.
        // Polling in slices of 500 ms lets the limit of 60 seconds be checked even while the
        // program says nothing.
        while (!shown.contains("password of n: ") && waited.elapsed() < 60000) {
            pollfd fd { terminal, POLLIN, 0 };
            if (::poll(&fd, 1, 500) > 0) {
                char buffer[512];
                const ssize_t n = ::read(terminal, buffer, sizeof buffer);
                // The end of the data or an error means that the program's side of the terminal is
                // closed. Leaving the loop lets the check below fail with what was shown so far.
                if (n <= 0)
                    break;
                shown.append(buffer, n);
            }
        }
        QVERIFY2(shown.contains("password of n: "), shown.constData());
        termios mode {};
        // Seeing the prompt does not prove that the echo is off already, so this waits for it. A
        // signal sent earlier could find the echo still on, and the test would pass without having
        // shown anything.
        QTRY_VERIFY(::tcgetattr(terminal, &mode) == 0 && !(mode.c_lflag & ECHO));
        ::kill(pid, signalNumber);
        int status = 0;
        QCOMPARE(::waitpid(pid, &status, 0), pid);
        // The program must die of the signal itself. A handler that restores the echo and then
        // exits with an ordinary code would hide from the shell why the program ended.
        QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == signalNumber);
        // The parent's end is still open, so the terminal's modes can be read after the program
        // has gone.
        QCOMPARE(::tcgetattr(terminal, &mode), 0);
        QVERIFY(mode.c_lflag & ECHO);
        ::close(terminal);
    }

    // Qt Test calls this before each test function and each data row. Replacing m_dir also removes
    // the folder of the row before, with everything in it.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_data = m_dir->filePath(QStringLiteral("data"));
        m_store = m_data + QStringLiteral("/dbase.fgb");
        QDir().mkpath(m_data);
    }

    // Follows three learners through add, list and remove. The minutes show how unusable values
    // are brought into range instead of being refused: 5 is stored as 10, 20000 as 10000, and x,
    // which is no number, as 10.
    void addListRemove()
    {
        // Options may stand before or after the subcommand.
        Run r = kovrel(common()
                + QStringList { "learners", "add", " 张 三 ", "--url", " http://p/login ", "--account", "acc",
                    "--minutes", "5" },
            kSecret + "\n");
        QCOMPARE(r.exitCode, 0);
        QVERIFY(!r.out.contains(QString::fromUtf8(kSecret)) && !r.err.contains(QString::fromUtf8(kSecret)));
        // The input is a single line break, which counts as an empty password and is accepted. An
        // input that ends before a line is refused, as refusedInput shows.
        r = kovrel(QStringList { "learners", "add", "B", "--url", "http://p/", "--account", "b", "--minutes",
                       "20000" }
                + common(),
            "\n");
        QCOMPARE(r.exitCode, 0);
        r = kovrel(
            QStringList { "learners", "add", "A", "--url", "http://p/", "--account", "a", "--minutes", "x" }
                + common(),
            "\n");
        QCOMPARE(r.exitCode, 0);

        r = kovrel(common() + QStringList { "learners", "list" });
        QCOMPARE(r.exitCode, 0);
        // The list keeps the order of adding, B before A. The spaces around the first name are
        // gone, while the one inside it stays.
        QCOMPARE(r.out, QStringLiteral("张 三\nB\nA\n"));

        const Learner zs = stored(QStringLiteral("张 三"));
        QCOMPARE(zs.url, QStringLiteral("http://p/login"));
        QCOMPARE(zs.password, QString::fromUtf8(kSecret));
        QCOMPARE(zs.minutes, 10);
        QCOMPARE(stored(QStringLiteral("B")).minutes, 10000);
        QCOMPARE(stored(QStringLiteral("B")).password, QString());
        QCOMPARE(stored(QStringLiteral("A")).minutes, 10);
        // The password was readable through the store above, yet its plain bytes must not appear
        // in the file.
        QVERIFY(!bytesOf(m_store).contains(kSecret));

        r = kovrel(common() + QStringList { "learners", "remove", "B" });
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(kovrel(common() + QStringList { "learners", "list" }).out, QStringLiteral("张 三\nA\n"));
    }

    void refusals_data()
    {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QByteArray>("dbPassword");
        QTest::addColumn<QString>("reason");
        // Complete and valid options, so that in the rows using them the only fault is the one the
        // row is named for.
        const QStringList full { "--url", "http://p/", "--account", "a" };
        QTest::newRow("no subcommand") << QStringList { "learners" } << QByteArray() << "list, add or remove";
        QTest::newRow("unknown subcommand")
            << QStringList { "learners", "frob" } << QByteArray() << "unknown command";
        QTest::newRow("add without name")
            << QStringList { "learners", "add" } + full << QByteArray() << "wrong number";
        QTest::newRow("name with two words")
            << QStringList { "learners", "add", "a", "b" } + full << QByteArray() << "wrong number";
        QTest::newRow("blank name") << QStringList { "learners", "add", "  " } + full << QByteArray()
                                    << "learner name";
        QTest::newRow("missing url") << QStringList { "learners", "add", "n", "--account", "a" }
                                     << QByteArray() << "--url";
        QTest::newRow("blank account")
            << QStringList { "learners", "add", "n", "--url", "http://p/", "--account", " " } << QByteArray()
            << "--account";
        QTest::newRow("name too long") << QStringList { "learners", "add", QString(51, QLatin1Char('n')) }
                + full << QByteArray() << "too long";
        // The spaces around the name are trimmed before the comparison, so this collides with the
        // dup that seedStore added.
        QTest::newRow("duplicate name")
            << QStringList { "learners", "add", " dup " } + full << QByteArray() << "exists already";
        QTest::newRow("remove unknown")
            << QStringList { "learners", "remove", "nobody" } << QByteArray() << "no learner named nobody";
        QTest::newRow("wrong database password")
            << QStringList { "learners", "add", "n" } + full << QByteArray("not the password")
            << "wrong database password";
        QTest::newRow("list under wrong password")
            << QStringList { "learners", "list" } << QByteArray("not the password")
            << "wrong database password";
    }

    // Each refusal ends with exit code 2, gives its reason on stderr and prints nothing on stdout.
    // The learner's password is offered on standard input in each row, so an error text that
    // repeats it would be caught.
    void refusals()
    {
        QFETCH(QStringList, words);
        QFETCH(QByteArray, dbPassword);
        QFETCH(QString, reason);
        seedStore();
        const QByteArray before = bytesOf(m_store);

        const Run r = kovrel(common() + words, kSecret + "\n", dbPassword);
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains(reason), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
        QVERIFY(!r.err.contains(QString::fromUtf8(kSecret)));
        // Comparing the raw bytes also catches a store that was written again with the same
        // learners but different bytes.
        QCOMPARE(bytesOf(m_store), before);
    }

    void refusalOnAFreshFolderWritesNothing_data()
    {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QString>("reason");
        QTest::newRow("add without account")
            << QStringList { "learners", "add", "n", "--url", "http://p/" } << "--account";
        QTest::newRow("remove of an unknown name")
            << QStringList { "learners", "remove", "nobody" } << "no learner named nobody";
        QTest::newRow("time scale nan")
            << QStringList { "--time-scale", "nan", "learners", "list" } << "--time-scale";
        QTest::newRow("time scale inf")
            << QStringList { "--time-scale", "inf", "learners", "list" } << "--time-scale";
        QTest::newRow("time scale negative")
            << QStringList { "--time-scale", "-0.5", "learners", "list" } << "--time-scale";
    }

    // The store is not seeded here, so the data folder exists but is empty when the program
    // starts, and it must still be empty after the refusal.
    void refusalOnAFreshFolderWritesNothing()
    {
        QFETCH(QStringList, words);
        QFETCH(QString, reason);
        const Run r = kovrel(common() + words);
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains(reason), qPrintable(r.err));
        // The Hidden and System flags make dot files and special files count too, so a lock or
        // temporary file left behind would also fail this.
        QVERIFY(QDir(m_data).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));
    }

    // A listing shows one learner per line and a name must be typed again to
    // remove it: no control characters in what is stored, nor in what is echoed.
    void refusedInput_data()
    {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("reason");
        const QStringList rest { "--url", "http://p/", "--account", "a" };
        QTest::newRow("newline in the name") << QStringList { "learners", "add", "two\nlines" }
                + rest << QByteArray("pw\n") << "the learner name (NAME) holds a control character";
        QTest::newRow("CR in the name") << QStringList { "learners", "add", "back\rover" } + rest
                                        << QByteArray("pw\n") << "NAME) holds a control character";
        // ESC ] 2 ; starts the sequence that sets a terminal's window title, and BEL ends it.
        // Printed raw, such an address would change the terminal of whoever lists or reads it.
        QTest::newRow("escape in the address")
            << QStringList { "learners", "add", "n", "--url", "http://p/\x1b]2;x\x07", "--account", "a" }
            << QByteArray("pw\n") << "(--url) holds a control character";
        QTest::newRow("bell in the account")
            << QStringList { "learners", "add", "n", "--url", "http://p/", "--account", "a\ab" }
            << QByteArray("pw\n") << "(--account) holds a control character";
        // The bytes FF and FE occur in no valid UTF-8 text, so this fails at decoding, before any
        // check for control characters.
        QTest::newRow("password not UTF-8")
            << QStringList { "learners", "add", "n" } + rest << QByteArray("pa\xff\xfess\n")
            << "the password (standard input) is not valid UTF-8";
        // U+202E is a format character and not one of the classic control codes, so a check for
        // codes below 32 would miss it. It reverses the direction in which the text after it is
        // shown.
        QTest::newRow("a direction override in the name")
            << QStringList { "learners", "add", QStringLiteral("a\u202Eb") } + rest << QByteArray("pw\n")
            << "the learner name (NAME) holds a control character";
        QTest::newRow("a next-line mark in the account") << QStringList {
            "learners", "add", "n", "--url", "http://p/", "--account", QStringLiteral("a\u0085b")
        } << QByteArray("pw\n") << "the account (--account) holds a control character";
        // The three bytes are the correct UTF-8 form of U+200B. The input therefore decodes well
        // and has to be caught by the check on characters instead.
        QTest::newRow("a zero-width space in the password")
            << QStringList { "learners", "add", "n" } + rest << QByteArray("p\xe2\x80\x8bw\n")
            << "the password (standard input) holds a control character";
        QTest::newRow("a script for an address")
            << QStringList { "learners", "add", "n", "--url", "javascript:alert(1)", "--account", "a" }
            << QByteArray("pw\n") << "(--url) is not an http:// or https:// address";
        QTest::newRow("a local file for an address")
            << QStringList { "learners", "add", "n", "--url", "file:///etc/passwd", "--account", "a" }
            << QByteArray("pw\n") << "(--url) is not an http:// or https:// address";
        QTest::newRow("words for an address")
            << QStringList { "learners", "add", "n", "--url", "not a url", "--account", "a" }
            << QByteArray("pw\n") << "(--url) is not an http:// or https:// address";
        // No input at all differs from an empty line: a lone line break is an empty password and
        // is accepted, while this must be refused.
        QTest::newRow("standard input ends before the password")
            << QStringList { "learners", "add", "n" } + rest << QByteArray()
            << "the password (standard input) was not given: standard input ended before a line";
        // The name holds a real ESC character, while the expected text holds a backslash followed
        // by x1b, so the message shows the character without sending it to the terminal.
        QTest::newRow("unknown name with an escape is shown harmless") << QStringList { "learners", "remove",
            "\x1b[2Jx" } << QByteArray() << "no learner named \\x1b[2Jx";
    }

    void refusedInput()
    {
        QFETCH(QStringList, words);
        QFETCH(QByteArray, input);
        QFETCH(QString, reason);
        seedStore();
        const QByteArray before = bytesOf(m_store);
        const Run r = kovrel(common() + words, input);
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains(reason), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
        // Neither ESC nor BEL may reach stderr raw, whichever argument carried it.
        QVERIFY(!r.err.contains(QChar(0x1b)) && !r.err.contains(QChar(0x07)));
        QCOMPARE(bytesOf(m_store), before);
    }

    // The settings may hold the store password: a file that cannot be read
    // stops the command before any file is made; a value that does not parse
    // falls back and is told, on stderr and in the log.
    void settingsProblems_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("told");
        // Opening a FIFO for reading normally blocks until something writes to it, so the file's
        // type has to be noticed first or the command would hang.
        QTest::newRow("settings file is a FIFO") << "fifo" << 2 << "cannot be read: not a regular file";
        QTest::newRow("settings file is a folder")
            << "directory" << 2 << "cannot be read: not a regular file";
        QTest::newRow("a value falls back")
            << "garbage" << 0 << "setting clock/timeScale has an unusable value";
    }

    void settingsProblems()
    {
        QFETCH(QString, kind);
        QFETCH(int, exitCode);
        QFETCH(QString, told);
        // The same path that common() passes as the settings file, so what is made here is what
        // the program meets.
        const QString ini = m_dir->filePath(QStringLiteral("none.ini"));
        if (kind == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(QFile::encodeName(ini).constData(), 0600), 0);
        } else if (kind == QLatin1String("directory")) {
            QVERIFY(QDir().mkpath(ini));
        } else {
            // The file object ends with this block, which flushes and closes it before the program
            // starts.
            QFile f(ini);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The value is unusable and carries an escape sequence as well, so the warning that
            // mentions it must not pass ESC on to stderr.
            f.write("[clock]\ntimeScale=fast\x1b[2J\n");
        }
        const Run r = kovrel(common() + QStringList { "learners", "list" });
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(r.err.contains(told), qPrintable(r.err));
        QVERIFY(!r.err.contains(QChar(0x1b)));
        // A refusal must name the settings file and leave the data folder empty. A value that
        // falls back lets the command succeed, and the same message must then be in the log.
        if (exitCode != 0) {
            QVERIFY(r.err.contains(ini));
            QVERIFY(
                QDir(m_data).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));
        } else {
            QVERIFY(QString::fromUtf8(bytesOf(m_data + QStringLiteral("/kovrel.log"))).contains(told));
        }
    }

    // ui/language picks the help page a first command writes, as the window
    // would; the command's own output stays the Chinese that scripts read.
    void languageSetting_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("helpLanguage");
        QTest::newRow("zh") << "zh"
                            << "zh-CN";
        QTest::newRow("en") << "en"
                            << "en";
    }

    // Checks the two sides apart: the first run looks at the language of the help page, the second
    // at the language of an error message, which stays Chinese in both rows.
    void languageSetting()
    {
        QFETCH(QString, language);
        QFETCH(QString, helpLanguage);
        const QString ini = m_dir->filePath(QStringLiteral("language.ini"));
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[ui]\nlanguage=" + language.toUtf8() + "\n");
        // The object lives on to the end of the test, so without closing it here the text could
        // still sit in its buffer when the program reads the file.
        f.close();
        Run r = kovrel({ QStringLiteral("--data-dir"), m_data, QStringLiteral("--config"), ini,
            QStringLiteral("learners"), QStringLiteral("list") });
        QCOMPARE(r.exitCode, 0);
        const QString help = QString::fromUtf8(bytesOf(m_data + QStringLiteral("/教程.html")));
        QVERIFY2(
            help.contains(QStringLiteral("<html lang=\"%1\">").arg(helpLanguage)), qPrintable(help.left(80)));

        // A plain file standing where a parent folder is needed makes creating the data folder
        // fail for any user, even one whom permissions would not stop.
        const QString blocker = m_dir->filePath(QStringLiteral("plain-file"));
        QFile plain(blocker);
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        r = kovrel({ QStringLiteral("--data-dir"), blocker + QStringLiteral("/data"),
            QStringLiteral("--config"), ini, QStringLiteral("learners"), QStringLiteral("list") });
        QVERIFY(r.exitCode != 0);
        // The expected text stops at the colon, since the cause that follows it is not fixed here.
        const QString told
            = QStringLiteral("kovrel: 无法写入文件 %1/data/教程.html：无法建立数据文件夹 %1/data：")
                  .arg(blocker);
        QVERIFY2(r.err.contains(told), qPrintable(r.err));
        QVERIFY2(!r.err.contains(QStringLiteral("Cannot")), qPrintable(r.err));
    }

    // Four processes add one learner each to the same store. An add that read the store before
    // another one saved, and wrote it back afterwards, would lose the other's learner.
    void concurrentAddsLoseNothing()
    {
        // Starting on a missing file also races the creation of dbase.fgb.
        std::vector<QProcess*> running;
        QStringList expected;
        for (int i = 0; i < 4; ++i) {
            const QString name = QStringLiteral("learner%1").arg(i);
            expected << name;
            // All four are started before the first is waited for, so that they can overlap.
            running.push_back(start(
                common() + QStringList { "learners", "add", name, "--url", "http://p/", "--account", name },
                "pw\n"));
        }
        for (QProcess* p : running) {
            const Run r = finishProgram(p);
            QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        }
        const Run list = kovrel(common() + QStringList { "learners", "list" });
        QCOMPARE(list.exitCode, 0);
        // The order in the store depends on which process came first, so the names are sorted. The
        // expected ones, learner0 to learner3, were built in that order already.
        QStringList names = list.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        names.sort();
        QCOMPARE(names, expected);
        // Besides the store, the log and the help page nothing may remain, so a lock or temporary
        // file left by one of the processes fails this, even a hidden one.
        QCOMPARE(QDir(m_data).entryList(QDir::Files | QDir::Hidden),
            (QStringList { "dbase.fgb", "kovrel.log", QStringLiteral("教程.html") }));
    }
};

// The guiless main creates a QCoreApplication, so the tests need no display. The moc file is
// included because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestLearnerCli)
#include "tst_learnercli.moc"
