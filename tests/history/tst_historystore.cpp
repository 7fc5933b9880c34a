// The study history file: created private and marked as ours, kept through a
// killed process, a bad file set aside for a new one, and a file that cannot
// be written never in the run's way.
#include "core/AppLog.h"
#include "core/TextHelpers.h"
#include "history/HistoryStore.h"
#include "history/HistoryWriter.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using TestFiles::bytesOf;

namespace {

// Runs SQL on the file without going through the store, creating the file if it is missing. The
// text may hold several statements, and the first that fails ends it with false. A failed open
// also ends in false, because sqlite3_exec refuses a connection that isn't open. The handle is
// closed in either case, as SQLite requires even after a failed open.
bool rawExec(const QString& path, const QByteArray& sql)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(
        QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    const bool ok = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// Gives the first column of the first row. A failed open, bad SQL, no row and a NULL value all
// come back as an empty string, so a test should compare with a text that isn't empty.
QString rawText(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    QString out;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    // Finalizing and closing accept null, so the paths that failed above need no branch of their
    // own.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

HistoryRun aRun(const QString& learner = QStringLiteral("学员"))
{
    HistoryRun run;
    run.learner = learner;
    run.mode = 1;
    run.choices = QStringLiteral("{\"netSpeed\":1}");
    run.courseList = QStringLiteral("http://127.0.0.1:1/portal/courses.action");
    run.startedWall = 1700000000000;
    return run;
}

// The wall time is the run's start from aRun plus the offset: at 300000 it is 1700000300000. The
// percent is worked out from the text, so "45%" carries 45 and a text without a number carries
// none.
HistorySample aSample(qint64 at, const QString& course, const QString& text)
{
    return { 1700000000000 + at, at, course, text, progressPercent(text), true };
}

QStringList setAside(const QString& dir)
{
    return QDir(dir).entryList({ QStringLiteral("history.sqlite.bad-*") }, QDir::Files);
}

// A disk that fills up: made the default SQLite file layer for its life, it
// answers every write while `full` as the system's layer answers ENOSPC.
class FullDisk {
public:
    // Starts from a copy of the system's layer and replaces only what opening needs, so deleting,
    // path handling and the rest stay the system's. Registering it as the default makes each
    // connection opened without a named layer go through it, the store's included.
    FullDisk()
    {
        s_real = sqlite3_vfs_find(nullptr);
        m_vfs = *s_real;
        m_vfs.zName = "kovrel-test-full-disk";
        // SQLite allocates this many bytes for each open file: the wrapper first, the system's own
        // file object right behind it. With 8-byte pointers the wrapper takes 16 bytes, so the
        // system's object starts at byte 16.
        m_vfs.szOsFile = int(sizeof(File)) + s_real->szOsFile;
        m_vfs.xOpen = open;
        m_vfs.pNext = nullptr;
        sqlite3_vfs_register(&m_vfs, 1);
    }
    ~FullDisk()
    {
        // Connections opened meanwhile still point to m_vfs, so they must be closed before this
        // object goes.
        sqlite3_vfs_unregister(&m_vfs);
        // The flag is static and would otherwise leave the next test row with a full disk.
        s_full = false;
    }
    // SQLite keeps the address of m_vfs while it is registered, and a copy would have another
    // address.
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    static void setFull(bool full) { s_full = full; }

private:
    // The base must stay the first member: SQLite knows the object only as a sqlite3_file, and the
    // methods cast that pointer back to File.
    struct File {
        sqlite3_file base;
        sqlite3_file* real;
    };
    static sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

    // Opens the file with the system's layer and puts a table of forwarding methods in front of
    // it.
    static int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags)
    {
        auto* file = reinterpret_cast<File*>(f);
        // One File further on is the spare room that szOsFile asked for.
        file->real = reinterpret_cast<sqlite3_file*>(file + 1);
        // The system's open gets its own layer object, not the wrapper that SQLite passed in.
        const int rc = s_real->xOpen(s_real, name, file->real, flags, outFlags);
        // A null table tells SQLite that there is nothing to close. It stays null when the
        // system's open set none, and otherwise the wrapper gets a table even if the open failed,
        // so that the close is passed on.
        file->base.pMethods = nullptr;
        if (file->real->pMethods) {
            // One table serves all wrapped files and is written again at each open. That works
            // because every forwarder looks up the methods of its own file when called. The copy
            // also keeps the version number, which tells SQLite whether the shared memory methods,
            // needed for WAL, are there.
            s_methods = *file->real->pMethods;
            // Lambdas without captures turn into the plain function pointers the table needs. They
            // can't carry an object, so the state they use is static.
            s_methods.xClose = [](sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); };
            s_methods.xRead = [](sqlite3_file* f, void* b, int n, sqlite3_int64 at) {
                return real(f)->pMethods->xRead(real(f), b, n, at);
            };
            // While the disk is full nothing is passed on, so a refused write leaves no partial
            // bytes. In WAL mode a commit first writes to the log file through here, and so it is
            // refused too.
            s_methods.xWrite = [](sqlite3_file* f, const void* b, int n, sqlite3_int64 at) {
                return s_full ? SQLITE_FULL : real(f)->pMethods->xWrite(real(f), b, n, at);
            };
            s_methods.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
                return real(f)->pMethods->xTruncate(real(f), size);
            };
            s_methods.xSync
                = [](sqlite3_file* f, int flags) { return real(f)->pMethods->xSync(real(f), flags); };
            s_methods.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
                return real(f)->pMethods->xFileSize(real(f), size);
            };
            s_methods.xLock
                = [](sqlite3_file* f, int level) { return real(f)->pMethods->xLock(real(f), level); };
            s_methods.xUnlock
                = [](sqlite3_file* f, int level) { return real(f)->pMethods->xUnlock(real(f), level); };
            s_methods.xCheckReservedLock = [](sqlite3_file* f, int* out) {
                return real(f)->pMethods->xCheckReservedLock(real(f), out);
            };
            s_methods.xFileControl = [](sqlite3_file* f, int op, void* arg) {
                return real(f)->pMethods->xFileControl(real(f), op, arg);
            };
            s_methods.xSectorSize = [](sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); };
            s_methods.xDeviceCharacteristics
                = [](sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); };
            // Shared memory and memory mapping pass through; only xWrite fills the disk.
            s_methods.xShmMap = [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
                return real(f)->pMethods->xShmMap(real(f), page, size, extend, out);
            };
            s_methods.xShmLock = [](sqlite3_file* f, int offset, int n, int flags) {
                return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
            };
            s_methods.xShmBarrier = [](sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); };
            s_methods.xShmUnmap
                = [](sqlite3_file* f, int del) { return real(f)->pMethods->xShmUnmap(real(f), del); };
            s_methods.xFetch = [](sqlite3_file* f, sqlite3_int64 at, int n, void** out) {
                return real(f)->pMethods->xFetch(real(f), at, n, out);
            };
            s_methods.xUnfetch = [](sqlite3_file* f, sqlite3_int64 at, void* p) {
                return real(f)->pMethods->xUnfetch(real(f), at, p);
            };
            file->base.pMethods = &s_methods;
        }
        // The system's result goes back unchanged, so an open that fails there fails for SQLite as
        // well.
        return rc;
    }

    sqlite3_vfs m_vfs {};
    static inline sqlite3_vfs* s_real = nullptr;
    static inline sqlite3_io_methods s_methods {};
    static inline bool s_full = false;
};

} // namespace

// Each test works in a fresh folder. Files are prepared and inspected with rawExec, rawText and
// plain byte reads where the store's own code should not be the judge of what it wrote, and the
// log file is read for what the user is told.
class TestHistoryStore : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString path() const { return HistoryStore::pathIn(m_dir->path() + QLatin1Char('/')); }

private slots:
    // Runs before every test and every data row. Replacing the folder removes the previous one,
    // and reopening the log there makes the counts of log lines start from nothing.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        AppLog::instance().openFile(m_dir->path() + QLatin1Char('/'));
    }

    void newFileIsPrivateAndOurs()
    {
        HistoryStore store(path(), HistoryStore::Access::Record);
        // Constructing the store must not touch the disk; the file comes with the first run.
        QVERIFY(!QFile::exists(path()));
        QVERIFY(store.beginRun(aRun()) > 0);
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(path()).constData(), &st), 0);
        // The mask keeps the permission bits and drops the file type, so 0600 means that only the
        // owner may read and write.
        QCOMPARE(int(st.st_mode & 0777), 0600);
        QCOMPARE(rawText(path(), "SELECT value FROM meta WHERE key = 'file'"),
            QStringLiteral("kovrel study history"));
        QCOMPARE(rawText(path(), "SELECT value FROM meta WHERE key = 'schema'"), QStringLiteral("1"));
        // WAL mode is stored in the file itself, which is why a separate connection sees it.
        QCOMPARE(rawText(path(), "PRAGMA journal_mode"), QStringLiteral("wal"));
        // No temporary file of the build is left beside it.
        QCOMPARE(QDir(m_dir->path()).entryList({ QStringLiteral(".history*") }, QDir::Files | QDir::Hidden),
            QStringList());
    }

    void writesReadBackInOrder()
    {
        qint64 first = 0;
        {
            // The inner scope closes the recording store, so what is read below has to come from
            // the file and not from the writer's memory.
            HistoryStore store(path(), HistoryStore::Access::Record);
            first = store.beginRun(aRun());
            store.addSamples(first, { aSample(0, QStringLiteral("课程一"), QStringLiteral("0%")) });
            // An offset may be negative: this event happened 5 s before the moment that counts as
            // zero, and the sign must survive.
            store.addEvent(first, { 1700000000000, -5000, QStringLiteral("login"), QStringLiteral("学员") });
            store.addSamples(first,
                { aSample(300000, QStringLiteral("课程一"), QStringLiteral("45%")),
                    { 1700000300000, 300000, QStringLiteral("课程二"), QStringLiteral("未开始"), std::nullopt,
                        false } });
            store.addEvent(
                first, { 1700000300000, 300000, QStringLiteral("stall_reopen"), QStringLiteral("课程一") });
            store.endRun(first, 1700000600000, 600000, QStringLiteral("ran_out"));
            // This run gets no end, so that reading shows an open run beside a finished one.
            store.beginRun(aRun(QStringLiteral("李四")));
        }
        HistoryStore store(path(), HistoryStore::Access::Read);
        const QList<HistoryRun> runs = store.runs();
        QCOMPARE(runs.size(), 2);
        QCOMPARE(runs[0].id, first);
        QCOMPARE(runs[0].learner, QStringLiteral("学员"));
        QCOMPARE(runs[0].choices, QStringLiteral("{\"netSpeed\":1}"));
        QCOMPARE(runs[0].how, QStringLiteral("ran_out"));
        QCOMPARE(runs[0].endedAt, 600000);
        QVERIFY(!runs[1].ended());
        // A learner's name narrows the list, and an unknown name gives an empty list rather than
        // an error.
        QCOMPARE(store.runs(QStringLiteral("李四")).size(), 1);
        QCOMPARE(store.runs(QStringLiteral("nobody")).size(), 0);

        // Two calls wrote these, one sample and then two, and they come back as one list in the
        // order written: 0%, 45%, then the one without a percent.
        const QList<HistorySample> samples = store.samples(first);
        QCOMPARE(samples.size(), 3);
        QCOMPARE(samples[1].progress, std::optional<int>(45));
        QCOMPARE(samples[2].course, QStringLiteral("课程二"));
        // No percent has to stay apart from 0, which would claim a known progress.
        QVERIFY(!samples[2].progress);
        QVERIFY(!samples[2].current);
        const QList<HistoryEvent> events = store.events(first);
        QCOMPARE(events.size(), 2);
        QCOMPARE(events[0].kind, QStringLiteral("login"));
        QCOMPARE(events[0].at, -5000);
        QCOMPARE(events[1].detail, QStringLiteral("课程一"));
    }

    void percentOfProgressText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("percent"); // -1: none
        QTest::newRow("percent") << "45%" << 45;
        QTest::newRow("full") << "100%" << 100;
        QTest::newRow("spaces") << " 7 % " << 7;
        QTest::newRow("bare number") << "12" << 12;
        QTest::newRow("words") << "未开始" << -1;
        QTest::newRow("empty") << "" << -1;
        // A fraction gives none; it is neither rounded nor cut to 4.
        QTest::newRow("fraction") << "4.5%" << -1;
    }

    void percentOfProgressText()
    {
        QFETCH(QString, text);
        QFETCH(int, percent);
        // -1 stands in for none, so a parser that really returned -1 would pass the rows for
        // words, empty text and fractions.
        QCOMPARE(progressPercent(text).value_or(-1), percent);
    }

    // A killed process: whatever was committed before the kill is there at the next start.
    void killedWriterLosesNothingCommitted()
    {
        // The parent has no store open at this point, since an SQLite connection must not be
        // carried over a fork. The child opens its own.
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            HistoryStore store(path(), HistoryStore::Access::Record);
            const qint64 run = store.beginRun(aRun());
            // The offsets run from 0 to 19 * 240000 = 4560000 ms and the texts from 0% to 19%, so
            // the last sample shows whether the tail was kept.
            for (int i = 0; i < 20; ++i)
                store.addSamples(
                    run, { aSample(i * 240000, QStringLiteral("课程一"), QStringLiteral("%1%").arg(i)) });
            ::raise(SIGKILL);
            ::_exit(0);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        // Proves that the child was ended by a signal. SIGKILL can't be caught, so the store's
        // destructor did not run and the database was not closed in the normal way.
        QVERIFY(WIFSIGNALED(status));
        // Opened for recording on purpose: this is the mode that may set a file aside, and the
        // leftovers of a kill must not count as a bad file.
        HistoryStore store(path(), HistoryStore::Access::Record);
        const QList<HistoryRun> runs = store.runs();
        QCOMPARE(runs.size(), 1);
        // The run stays open, because nobody was left to end it.
        QVERIFY(!runs[0].ended());
        const QList<HistorySample> samples = store.samples(runs[0].id);
        QCOMPARE(samples.size(), 20);
        QCOMPARE(samples.last().progressText, QStringLiteral("19%"));
        QVERIFY(setAside(m_dir->path()).isEmpty());
    }

    void badFileIsSetAsideAndANewOneStarted_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("not SQLite") << "garbage";
        QTest::newRow("another program's SQLite") << "foreign";
        QTest::newRow("ours, truncated") << "truncated";
        QTest::newRow("ours, another schema version") << "version";
    }

    void badFileIsSetAsideAndANewOneStarted()
    {
        QFETCH(QString, kind);
        if (kind == QLatin1String("garbage")) {
            QFile f(path());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(8192, 'x'));
        } else if (kind == QLatin1String("foreign")) {
            // A sound database that lacks the store's mark, so being readable by SQLite isn't
            // enough to be taken over.
            QVERIFY(rawExec(path(), "CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES ('keep me');"));
        } else {
            {
                // The scope closes the store before the file is damaged. SQLite normally moves the
                // WAL content into the main file when the last connection closes, so the rows are
                // there to be cut.
                HistoryStore store(path(), HistoryStore::Access::Record);
                const qint64 run = store.beginRun(aRun());
                // Enough rows to spread the file over several pages, so that halving it takes
                // pages away.
                for (int i = 0; i < 200; ++i)
                    store.addSamples(run, { aSample(i, QStringLiteral("课程一"), QStringLiteral("1%")) });
            }
            if (kind == QLatin1String("version")) {
                // Only user_version changes; the tables and the mark stay as the store wrote them.
                QVERIFY(rawExec(path(), "PRAGMA user_version = 7"));
            } else {
                QFile f(path());
                QVERIFY(f.resize(f.size() / 2));
            }
        }
        // Taken after all damage is done and before the store sees the file, for the byte
        // comparison below.
        const QByteArray before = bytesOf(path());

        HistoryStore store(path(), HistoryStore::Access::Record);
        // The very first run on a bad file has to get a real id; the caller does not have to try
        // again.
        const qint64 run = store.beginRun(aRun(QStringLiteral("新学员")));
        QVERIFY2(run > 0, qPrintable(store.error()));
        const QStringList aside = setAside(m_dir->path());
        QCOMPARE(aside.size(), 1);
        QCOMPARE(store.setAsidePath(), m_dir->filePath(aside.first()));
        // Set aside as it was, not repaired.
        QCOMPARE(bytesOf(store.setAsidePath()), before);
        // The new file starts empty: only the new learner's run is in it, and nothing is carried
        // over from the old one.
        const QList<HistoryRun> runs = store.runs();
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs[0].learner, QStringLiteral("新学员"));
        const QString log = QString::fromUtf8(bytesOf(m_dir->filePath(QStringLiteral("kovrel.log"))));
        QVERIFY2(log.contains(QStringLiteral("set aside as ") + store.setAsidePath()), qPrintable(log));
    }

    // Reading (the report) changes nothing: a bad file stays where it is.
    void readingLeavesABadFileAlone()
    {
        // Opening for reading must fail on a missing file and must not create it.
        HistoryStore missing(path(), HistoryStore::Access::Read);
        QVERIFY(!missing.open());
        QVERIFY(!QFile::exists(path()));
        QVERIFY(rawExec(path(), "CREATE TABLE notes (body TEXT);"));
        const QByteArray before = bytesOf(path());
        // The file is now a valid database but not the store's, so the error has to name that
        // reason.
        HistoryStore foreign(path(), HistoryStore::Access::Read);
        QVERIFY(!foreign.open());
        QVERIFY2(foreign.error().contains(QStringLiteral("not kovrel's study history")),
            qPrintable(foreign.error()));
        QCOMPARE(bytesOf(path()), before);
        QVERIFY(setAside(m_dir->path()).isEmpty());
    }

    // A history that cannot be written costs the run nothing: calls return, one log line says why.
    void unwritableHistoryIsLoggedOnceAndSkipped()
    {
        // SQLite creates a file but not its folder, so this path can't be opened.
        const QString nowhere = m_dir->filePath(QStringLiteral("missing-folder/history.sqlite"));
        HistoryStore store(nowhere, HistoryStore::Access::Record);
        // 0 means that no run was recorded, which is why real ids are tested as greater than 0.
        QCOMPARE(store.beginRun(aRun()), 0);
        // Run 1 does not exist. These calls return nothing to check, so coming back from them is
        // the test.
        store.addSamples(1, { aSample(0, QStringLiteral("课程一"), QStringLiteral("1%")) });
        store.addEvent(1, { 0, 0, QStringLiteral("fault"), {} });
        store.endRun(1, 0, 0, QStringLiteral("ran_out"));
        QCOMPARE(store.beginRun(aRun()), 0);
        QVERIFY(!QFile::exists(nowhere));
        const QString log = QString::fromUtf8(bytesOf(m_dir->filePath(QStringLiteral("kovrel.log"))));
        // Five calls had nowhere to write, and together they may log this line once.
        QCOMPARE(log.count(QStringLiteral("the study goes on without it")), 1);
    }

    void refusedWritesWaitAndGoInOrder_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("at");
        QTest::newRow("another process holds the file at the run's start") << "lock"
                                                                           << "start";
        QTest::newRow("another process holds the file at the run's end") << "lock"
                                                                         << "end";
        QTest::newRow("the disk is full at the run's start") << "full"
                                                             << "start";
        QTest::newRow("the disk fills up mid-run") << "full"
                                                   << "end";
    }

    // Another process holding the file for longer than the busy wait, or a
    // full disk: what the file did not take waits, in order, and goes once
    // the file takes writes again; nothing of the run is lost, and the log
    // says so once.
    void refusedWritesWaitAndGoInOrder()
    {
        QFETCH(QString, fault);
        QFETCH(QString, at);
        const bool atStart = at == QLatin1String("start");
        const bool full = fault == QLatin1String("full");
        // Declared before the store so that it is destroyed after it: the store's connection uses
        // this layer until it closes.
        FullDisk disk;
        HistoryStore store(path(), HistoryStore::Access::Record);
        // The file is built while writes still work, so the fault hits the run's records and not
        // the creation of the tables.
        QVERIFY(store.open());
        sqlite3* other = nullptr;
        QCOMPARE(
            sqlite3_open_v2(QFile::encodeName(path()).constData(), &other, SQLITE_OPEN_READWRITE, nullptr),
            SQLITE_OK);
        // The lock comes from a second connection that takes the write lock and holds it past the
        // store's wait. A failed QCOMPARE in here leaves only the lambda: the test is marked as
        // failed but goes on.
        const auto refuse = [other, full] {
            if (full)
                FullDisk::setFull(true);
            else
                QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        };
        // The transaction changed nothing, so committing it just releases the lock.
        const auto takeAgain = [other, full] {
            if (full)
                FullDisk::setFull(false);
            else
                QCOMPARE(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        };
        {
            // The scope matters: the writer's destructor makes the last attempt to write, and the
            // checks after it rely on that.
            HistoryWriter writer(store);
            if (atStart)
                refuse();
            writer.beginRun(aRun());
            writer.addEvent({ 1700000000000, 0, QStringLiteral("login"), QStringLiteral("学员") });
            if (atStart) {
                // The run and the login event wait. There is no id yet, as the file gives it when
                // the run is written, so the event has to wait without one.
                QCOMPARE(writer.waiting(), 2);
                QCOMPARE(writer.runId(), 0);
                takeAgain();
            }
            // The next write takes what waits with it.
            writer.addSamples({ aSample(0, QStringLiteral("课程一"), QStringLiteral("10%")) });
            // At the start fault this one call writes three things in order: the run, the login
            // event and the sample. In the other rows nothing was waiting and only the sample is
            // written.
            QCOMPARE(writer.waiting(), 0);
            QVERIFY(writer.runId() > 0);
            if (!atStart)
                refuse();
            writer.addEvent(
                { 1700000300000, 300000, QStringLiteral("stall_reopen"), QStringLiteral("课程一") });
            writer.endRun(1700000600000, 600000, QStringLiteral("ran_out"));
            if (!atStart) {
                // The event and the run's end wait. The file must take writes again before the
                // scope closes, or the destructor would be refused too.
                QCOMPARE(writer.waiting(), 2);
                takeAgain();
            }
            // The writer's end writes the rest.
        }
        // Closed by hand before the disk layer goes, since this connection uses it as well.
        sqlite3_close(other);
        HistoryStore read(path(), HistoryStore::Access::Read);
        const QList<HistoryRun> runs = read.runs();
        // One run, so the retry did not write it a second time.
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs[0].how, QStringLiteral("ran_out"));
        QCOMPARE(read.samples(runs[0].id).size(), 1);
        const QList<HistoryEvent> events = read.events(runs[0].id);
        // Both events belong to the run, also the one that was queued before the run had an id,
        // and they keep their order.
        QCOMPARE(events.size(), 2);
        QCOMPARE(events[0].kind, QStringLiteral("login"));
        QCOMPARE(events[1].kind, QStringLiteral("stall_reopen"));
        const QString log = QString::fromUtf8(bytesOf(m_dir->filePath(QStringLiteral("kovrel.log"))));
        // Two writes were refused one after the other, but the log gets one line for the start of
        // the waiting and one for its end.
        QCOMPARE(log.count(QStringLiteral("history: not yet written")), 1);
        QCOMPARE(log.count(QStringLiteral("history: what was waiting is written")), 1);
        // SQLite's own text for this error contains the word, so the log names the cause and not
        // just the delay.
        if (full)
            QVERIFY2(log.contains(QStringLiteral("full")), qPrintable(log));
    }
};

QTEST_GUILESS_MAIN(TestHistoryStore)
#include "tst_historystore.moc"
