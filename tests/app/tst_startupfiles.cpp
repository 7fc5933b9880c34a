/*
 * Checks what a start does with the data folder, the learner store, the help page and the settings
 * file. Some tests call StartupFiles::prepare in this process, where an empty result means success
 * and each entry is one failure; they then look at the files, their modes and the reopened store.
 * The others start the real program headless and judge it by its output, log, exit code and the
 * files it leaves. Each test works in a temporary folder of its own, which init() replaces.
 */
#include "app/StartupFiles.h"
#include "core/DataFolder.h"
#include "store/LearnerStore.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using TestFiles::bytesOf;

namespace {

const QString kPassword = QStringLiteral("KTV#(^((*(#");
const QString kMainUrl = QStringLiteral("http://portal.test/portal/index.action");
// Passed to prepare only: the LearnerStore objects in these tests open the resulting file with the
// password alone.
constexpr auto kMinimum = LearnerStore::KdfStrength::Minimum;

// Gives the permission bits alone: a folder's 040700 becomes 0700 and a regular file's 0100600
// becomes 0600. A path that cannot be examined gives -1, which equals no mode, so a missing file
// fails the comparison.
int modeOf(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// What the command line prints and the log keeps.
QStringList sources(const QList<LogText>& texts)
{
    QStringList out;
    for (const LogText& text : texts)
        out << text.source();
    return out;
}

// Replaces any existing content; the file is flushed and closed on return. QVERIFY leaves only
// this helper, so after a failed open the test is marked as failed but its caller still runs on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class TestStartupFiles : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_tmp;

    // A folder nobody can create, not even root: it would lie below a regular file.
    QString unwritableDataDir()
    {
        const QString blocker = m_tmp->filePath(QStringLiteral("plain-file"));
        writeFile(blocker, "x");
        return blocker + QStringLiteral("/sub/");
    }

    // Returns right after start(), so the caller has to wait for the process and later end it with
    // stop(). No test creates none.ini, so the program runs without a settings file.
    std::unique_ptr<QProcess> startHeadless(const QString& dataDir)
    {
        auto p = std::make_unique<QProcess>();
        p->setProgram(QStringLiteral(KOVREL_BIN));
        p->setArguments({ QStringLiteral("--headless"), QStringLiteral("--data-dir"), dataDir,
            QStringLiteral("--config"), m_tmp->filePath(QStringLiteral("none.ini")) });
        p->start();
        return p;
    }

    // Asks the process to end, and kills it if it is still there after 10 seconds. The last wait
    // makes sure that it is gone before the QProcess and the temporary folder are destroyed.
    static void stop(QProcess& p)
    {
        p.terminate();
        if (!p.waitForFinished(10000))
            p.kill();
        p.waitForFinished(10000);
    }

private slots:
    void init() { m_tmp = std::make_unique<QTemporaryDir>(); }

    void pathHasATrailingSlash_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("expected");
        // The doubled slash is reduced to one and a final slash is added.
        QTest::newRow("given") << QStringLiteral("/srv/k//data") << QStringLiteral("/srv/k/data/");
        // An empty option selects the default folder below XDG_DATA_HOME, which the test sets to
        // /xdg-home.
        QTest::newRow("default") << QString() << QStringLiteral("/xdg-home/pelmar/kovrel_201501/");
    }

    void pathHasATrailingSlash()
    {
        QFETCH(QString, option);
        QFETCH(QString, expected);
        const QByteArray saved = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", "/xdg-home");
        const QString path = DataFolder::path(option);
        // Restored before the comparison, because a failing QCOMPARE returns at once and would
        // leave the changed variable to the tests that follow.
        qputenv("XDG_DATA_HOME", saved);
        QCOMPARE(path, expected);
    }

    void firstRunWritesBothFiles()
    {
        // Neither pelmar nor the folder below it exists yet, so prepare has to create two levels.
        const QString dataDir = m_tmp->filePath(QStringLiteral("pelmar/kovrel_201501/"));
        QCOMPARE(sources(StartupFiles::prepare(dataDir, kPassword, kMainUrl, kMinimum)), QStringList());
        // The parent is checked too: a folder made on the way with the default mode would be open
        // to other users under a common umask, for example 0755.
        QCOMPARE(modeOf(m_tmp->filePath(QStringLiteral("pelmar"))), 0700);
        QCOMPARE(modeOf(dataDir), 0700);
        QCOMPARE(modeOf(DataFolder::storePath(dataDir)), 0600);
        QCOMPARE(modeOf(DataFolder::helpPath(dataDir)), 0600);
        QVERIFY(DataFolder::helpPath(dataDir).endsWith(QStringLiteral("/教程.html")));
        const QString help = QString::fromUtf8(bytesOf(DataFolder::helpPath(dataDir)));
        QVERIFY(help.startsWith(QStringLiteral("<!DOCTYPE html>")));
        QVERIFY(help.contains(QStringLiteral("学员管理")));

        // Opening the new store with the same password and reading the page back shows that the
        // file is usable and not just present.
        LearnerStore store(DataFolder::storePath(dataDir), kPassword);
        const Stored<QString> home = store.readHomePage();
        QCOMPARE(home.status, StoreStatus::Ok);
        QCOMPARE(home.value, kMainUrl);
    }

    void laterRunsKeepExistingFiles()
    {
        const QString dataDir = m_tmp->path() + QLatin1Char('/');
        QCOMPARE(sources(StartupFiles::prepare(dataDir, kPassword, kMainUrl, kMinimum)), QStringList());
        {
            // The inner scope destroys this store before the file's bytes are taken, so nothing
            // held by the object can change them afterwards.
            LearnerStore store(DataFolder::storePath(dataDir), kPassword);
            Learner l;
            l.name = l.url = l.account = QStringLiteral("kept");
            QCOMPARE(store.add(l), StoreStatus::Ok);
        }
        writeFile(DataFolder::helpPath(dataDir), "an older help page");
        // Taken after the learner was added, as the reference for the second prepare.
        const QByteArray store = bytesOf(DataFolder::storePath(dataDir));

        // A different home page is passed on purpose. Were it written to the existing store, the
        // byte comparison below would fail.
        QCOMPARE(
            sources(StartupFiles::prepare(dataDir, kPassword, QStringLiteral("http://other/"), kMinimum)),
            QStringList());
        QCOMPARE(bytesOf(DataFolder::storePath(dataDir)), store);
        QCOMPARE(bytesOf(DataFolder::helpPath(dataDir)), QByteArray("an older help page"));

        // Only the store is removed while the help page stays, so each file must be made on its
        // own when it is missing. The empty list of names shows a new store without the learner
        // "kept".
        QFile::remove(DataFolder::storePath(dataDir));
        QCOMPARE(sources(StartupFiles::prepare(dataDir, kPassword, kMainUrl, kMinimum)), QStringList());
        const Stored<QStringList> names = LearnerStore(DataFolder::storePath(dataDir), kPassword).names();
        QCOMPARE(names.status, StoreStatus::Ok);
        QCOMPARE(names.value, QStringList());
    }

    // Each file is named, and so is the folder's own failure: "No such file or
    // directory" for dbase.fgb would send the user looking in the wrong place.
    void unwritableFolderReportsEachFile_data()
    {
        QTest::addColumn<bool>("belowAFile");
        QTest::addColumn<QString>("cause");
        // Here the folder itself cannot be made, so both messages must carry that failure.
        QTest::newRow("below a regular file") << true << "无法建立数据文件夹";
        QTest::newRow("parent without write permission") << false << "Permission denied";
    }

    void unwritableFolderReportsEachFile()
    {
        QFETCH(bool, belowAFile);
        QFETCH(QString, cause);
        QString dataDir = unwritableDataDir();
        if (!belowAFile) {
            // Permission bits do not hold root back, so the failure expected from this row would
            // not occur.
            if (::geteuid() == 0)
                QSKIP("root writes in any folder");
            const QString locked = m_tmp->filePath(QStringLiteral("locked"));
            QVERIFY(QDir().mkpath(locked));
            // Read and execute without write: the folder can be entered, but creating data/ in it
            // is refused.
            QVERIFY(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            dataDir = locked + QStringLiteral("/data/");
        }
        const QStringList failures = sources(StartupFiles::prepare(dataDir, kPassword, kMainUrl, kMinimum));
        // One failure for each file, the store first and the help page second. A failed store must
        // not keep the help page from being tried and reported.
        QCOMPARE(failures.size(), 2);
        QVERIFY(failures.at(0).contains(QStringLiteral("dbase.fgb")));
        QVERIFY(failures.at(1).contains(QStringLiteral("教程.html")));
        for (const QString& failure : failures)
            QVERIFY2(failure.contains(cause) && !failure.contains(QStringLiteral("No such file")),
                qPrintable(failure));
        // What follows holds for the first row only: in the other one the folder "locked" also
        // lies in the temporary folder and would upset the listing.
        if (!belowAFile)
            return;

        LearnerStore store(DataFolder::storePath(dataDir), kPassword);
        const Stored<QString> home = store.readHomePage();
        // Reading from a store that could not be made must give an error status and an empty
        // value, not a made-up page.
        QVERIFY(!home.ok());
        QVERIFY(home.value.isEmpty());
        // Hidden entries are listed too, so a leftover temporary file with a leading dot would
        // also be found.
        QCOMPARE(QDir(m_tmp->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList { QStringLiteral("plain-file") });
    }

    // The settings may hold the store password: a file that cannot be read is
    // told and ends the start before any learner database is made.
    void unreadableSettingsEndTheStart_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("folder") << "directory";
    }

    void unreadableSettingsEndTheStart()
    {
        QFETCH(QString, kind);
        const QString ini = m_tmp->filePath(QStringLiteral("kovrel.ini"));
        // Opening a FIFO for reading normally blocks until a writer appears, and none ever does
        // here. A program that simply opened it would hang, which the time limit below turns into
        // a failure.
        if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(ini).constData(), 0600), 0);
        else
            QVERIFY(QDir().mkpath(ini));
        const QString dataDir = m_tmp->filePath(QStringLiteral("data"));
        QProcess p;
        p.start(QStringLiteral(KOVREL_BIN),
            { QStringLiteral("--headless"), QStringLiteral("--data-dir"), dataDir, QStringLiteral("--config"),
                ini });
        if (!p.waitForFinished(60000)) {
            // Stopped before QFAIL, which returns from the test and would destroy a QProcess that
            // is still running.
            stop(p);
            QFAIL("the start did not end");
        }
        QCOMPARE(p.exitCode(), 2);
        const QString told = QStringLiteral("message: 无法读取设置文件 ") + ini;
        QVERIFY2(QString::fromUtf8(p.readAllStandardOutput()).contains(told), qPrintable(told));
        // The same sentence must also be in the log, so the log has to work although the settings
        // could not be read.
        QVERIFY(QString::fromUtf8(bytesOf(dataDir + QStringLiteral("/kovrel.log"))).contains(told));
        QVERIFY(!QFile::exists(dataDir + QStringLiteral("/dbase.fgb")));
    }

    void headlessStartStaysUp()
    {
        const QString dataDir = m_tmp->filePath(QStringLiteral("data"));
        auto p = startHeadless(dataDir);
        QVERIFY(p->waitForStarted(30000));
        // Each read takes the output out of the process, so the pieces are collected here. A text
        // split over two reads is still found, and earlier output stays available for later
        // checks.
        QByteArray out;
        QTRY_VERIFY2_WITH_TIMEOUT((out += p->readAllStandardOutput()).contains("starting, data folder"),
            out + p->readAllStandardError(), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dataDir + QStringLiteral("/dbase.fgb")), 60000);
        QVERIFY(QFile::exists(dataDir + QStringLiteral("/kovrel.log")));
        // The files exist by now; one more second shows that the program keeps running instead of
        // ending once its start is done.
        QTest::qWait(1000);
        QCOMPARE(p->state(), QProcess::Running);
        stop(*p);
    }

    void headlessStartReportsAFailedWriteAndGoesOn()
    {
        auto p = startHeadless(unwritableDataDir());
        QVERIFY(p->waitForStarted(30000));
        QByteArray out;
        QTRY_VERIFY_WITH_TIMEOUT(
            (out += p->readAllStandardOutput()).contains(QByteArray("message: ")), 60000);
        // The help page is the second failure in prepare's list, so once its name appears the
        // message about dbase.fgb should already be in the collected output.
        QTRY_VERIFY_WITH_TIMEOUT((out += p->readAllStandardOutput()).contains("教程.html"), 30000);
        QVERIFY(out.contains("dbase.fgb"));
        QTest::qWait(1000);
        // Failed writes are only reported: unlike unreadable settings, they must not end the
        // program.
        QCOMPARE(p->state(), QProcess::Running);
        stop(*p);
    }
};

QTEST_GUILESS_MAIN(TestStartupFiles)
#include "tst_startupfiles.moc"
