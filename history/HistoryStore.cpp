/*
 * Records study runs with their samples and events in one SQLite file and reads them back. The
 * calls that touch rows go through open(), which connects at the first use, checks the file and,
 * when recording, creates a missing one or replaces a bad one. beginRun() gives the id that the
 * later writes of a run take. A failed write statement ends in writeFailed(), which either leaves
 * the store ready for another try or gives up; the reads share readRows(). The connection, the
 * last reason and the give-up flag live in Impl, so one failure can affect the calls after it.
 */
#include "history/HistoryStore.h"

#include "core/AppLog.h"
#include "core/NewFile.h"
#include "store/SqlStatement.h"
#include "store/SqliteFile.h"

#include <QDateTime>
#include <QFile>

#include <sqlite3.h>

namespace {

constexpr int kApplicationId = 0x4B4F5648; // "KOVH"
constexpr int kSchemaVersion = 1;
// A history write waits at most this long for another copy of the program.
constexpr int kBusyTimeoutMs = 1000;
const QString kFileKind = QStringLiteral("kovrel study history");

const char* const kSchema = R"sql(
CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE runs (
  id INTEGER PRIMARY KEY,
  learner TEXT NOT NULL,
  mode INTEGER NOT NULL,
  choices TEXT NOT NULL,
  course_list TEXT NOT NULL,
  started_wall_ms INTEGER NOT NULL,
  ended_wall_ms INTEGER,
  ended_at_ms INTEGER,
  how_ended TEXT
);
CREATE TABLE samples (
  run INTEGER NOT NULL REFERENCES runs (id),
  wall_ms INTEGER NOT NULL,
  at_ms INTEGER NOT NULL,
  course TEXT NOT NULL,
  progress_text TEXT NOT NULL,
  progress INTEGER,
  current INTEGER NOT NULL
);
CREATE INDEX samples_of_run ON samples (run, at_ms);
CREATE TABLE events (
  run INTEGER NOT NULL REFERENCES runs (id),
  wall_ms INTEGER NOT NULL,
  at_ms INTEGER NOT NULL,
  kind TEXT NOT NULL,
  detail TEXT NOT NULL
);
CREATE INDEX events_of_run ON events (run, at_ms);
)sql";

// Bad means the contents are wrong and a recorder may rename the file away; Unavailable means it
// cannot be used just now and must stay in place. Taking a lock for Bad would set a good history
// aside.
enum class Verdict { Usable, Bad, Unavailable };

bool exec(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Extended codes keep the primary one in their low byte: SQLITE_CORRUPT_INDEX is 779, and 779 &
// 0xff is 11, SQLITE_CORRUPT.
bool badFile(int rc)
{
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// WAL is chosen before BEGIN because SQLite cannot switch to it inside a transaction. The identity
// numbers, the tables and the meta rows then commit together, so none is kept without the others.
bool buildSchema(sqlite3* db)
{
    const QByteArray pragmas = QStringLiteral("PRAGMA application_id = %1; PRAGMA user_version = %2;")
                                   .arg(kApplicationId)
                                   .arg(kSchemaVersion)
                                   .toUtf8();
    if (!exec(db, "PRAGMA journal_mode = WAL") || !exec(db, "BEGIN") || !exec(db, pragmas.constData())
        || !exec(db, kSchema))
        return false;
    SqlStatement kind(db, "INSERT INTO meta (key, value) VALUES ('file', ?1), ('schema', ?2)");
    kind.bindText(1, kFileKind);
    kind.bindText(2, QString::number(kSchemaVersion));
    return kind.step() == SQLITE_DONE && exec(db, "COMMIT");
}

} // namespace

struct HistoryStore::Impl {
    QString path;
    Access access;
    sqlite3* db = nullptr;
    // Cleared only by a successful openExisting(), so it can outlast the failure it tells of; read
    // it after a call that failed.
    QString error;
    QString setAside;
    bool failureLogged = false;
    bool givenUp = false; // recording: the file could not be used, not tried again

    ~Impl() { close(); }

    void close()
    {
        // close_v2 accepts a null handle, and also a connection whose statements are not finalized
        // yet: writeFailed() gets here while its caller's SqlStatement is still alive.
        sqlite3_close_v2(db);
        db = nullptr;
    }

    // A failure is told once; the run goes on without its history.
    void fail(const QString& why)
    {
        error = why;
        if (failureLogged)
            return;
        failureLogged = true;
        AppLog::instance().note(
            QStringLiteral("history %1: %2; the study goes on without it").arg(path, why));
    }

    // Every row a read statement gives; a read that stops short of the last row
    // leaves its reason in `error`, so a caller never takes part of a run for all of it.
    template <typename ReadRow> auto readRows(SqlStatement& st, ReadRow readRow)
    {
        QList<decltype(readRow(st))> out;
        while (st.step() == SQLITE_ROW)
            out.append(readRow(st));
        if (st.rc() != SQLITE_DONE)
            error = QStringLiteral("cannot be read: %1").arg(sqliteFileError(st.rc()));
        return out;
    }

    bool open();
    bool create();
    Verdict openExisting();
    Verdict check();
    bool moveAside(const QString& why);
    bool writeFailed(const char* what);
};

// A connection once accepted is used again without a new check. A reader only opens what is there;
// a recorder creates a missing file and replaces a Bad one. For a recorder, an Unavailable file
// leaves db and givenUp unset, so the next call starts over.
bool HistoryStore::Impl::open()
{
    if (db)
        return true;
    if (givenUp)
        return false;
    if (access == Access::Read) {
        if (!NewFile::exists(path)) {
            error = QStringLiteral("no study history yet (%1 is missing)").arg(path);
            return false;
        }
        return openExisting() == Verdict::Usable;
    }
    if (!NewFile::exists(path) && !create()) {
        givenUp = true;
        return false;
    }
    Verdict verdict = openExisting();
    // The steps stop at the first that fails. If the rename works but create() does not, verdict
    // stays Bad: create() has logged its reason, fail() below adds no second note, and givenUp
    // keeps later writes from repeating it all.
    if (verdict == Verdict::Bad && moveAside(error) && create())
        verdict = openExisting();
    if (verdict == Verdict::Bad) {
        givenUp = true;
        fail(error);
        return false;
    }
    // Locked or busy for now: the next write tries again.
    return verdict == Verdict::Usable;
}

bool HistoryStore::Impl::create()
{
    const Result<SqliteFile::Made> made = SqliteFile::create(path, buildSchema, "cannot be created: %1");
    if (made)
        return true;
    fail(made.reason().isEmpty() ? QStringLiteral("cannot be created") : made.reason().source());
    return false;
}

// Closes db on each refusal, so open() can take a non-null db as checked. The synchronous setting
// belongs to the connection, not to the file, and is therefore set at each recording open.
Verdict HistoryStore::Impl::openExisting()
{
    const int rc = SqliteFile::open(path, access == Access::Read, kBusyTimeoutMs, &db);
    if (rc != SQLITE_OK) {
        error = QStringLiteral("cannot be opened: %1").arg(sqliteFileError(rc));
        // SQLite can hand out a handle even when opening fails; left in db, it would pass for a
        // working connection at the next open().
        close();
        return badFile(rc) ? Verdict::Bad : Verdict::Unavailable;
    }
    const Verdict verdict = check();
    if (verdict != Verdict::Usable) {
        close();
        return verdict;
    }
    // WAL with NORMAL: a commit survives a killed process, and a write costs no fsync.
    if (access == Access::Record
        && (!exec(db, "PRAGMA journal_mode = WAL") || !exec(db, "PRAGMA synchronous = NORMAL"))) {
        error = QStringLiteral("cannot be set up: %1").arg(QString::fromUtf8(sqlite3_errmsg(db)));
        close();
        return Verdict::Unavailable;
    }
    error.clear();
    return Verdict::Usable;
}

Verdict HistoryStore::Impl::check()
{
    static const QString unknown
        = QStringLiteral("not kovrel's study history (unknown contents or schema version)");
    static const SqliteFile::Identity ours { kApplicationId, kSchemaVersion,
        QStringLiteral("not kovrel's study history (another program's file)"), unknown };
    if (const std::optional<SqliteFile::Problem> problem = SqliteFile::identityProblem(db, ours)) {
        error = problem->why;
        // A read that failed for a lock may pass; a file that answered and differs will not.
        return problem->rc == SQLITE_OK || badFile(problem->rc) ? Verdict::Bad : Verdict::Unavailable;
    }
    SqlStatement kind(db, "SELECT value FROM meta WHERE key = 'file'");
    if (kind.step() != SQLITE_ROW || kind.columnText(0) != kFileKind) {
        error = unknown;
        return Verdict::Bad;
    }
    return Verdict::Usable;
}

// Needs the connection closed, which openExisting() sees to before it returns Bad. The database is
// renamed first: if that fails, its companions are untouched and still match it.
bool HistoryStore::Impl::moveAside(const QString& why)
{
    QString target = path + QStringLiteral(".bad-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // Two moves within one second would share a name, so the later one gets -2, then -3. A lone
    // -wal counts as taken too, or SQLite would find it beside the wrong database.
    for (int n = 2; NewFile::exists(target) || NewFile::exists(target + QStringLiteral("-wal")); ++n)
        target = path + QStringLiteral(".bad-")
            + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))
            + QStringLiteral("-%1").arg(n);
    if (!QFile::rename(path, target)) {
        error = QStringLiteral("%1, and it cannot be renamed to %2").arg(why, target);
        return false;
    }
    // Its journal goes with it, under the name SQLite looks for beside the new one.
    for (const char* companion : { "-wal", "-shm", "-journal" }) {
        // A -wal left behind would lie beside the new database, and commits held only in it would
        // be missing from the one set aside.
        const QString from = path + QLatin1String(companion);
        if (NewFile::exists(from))
            QFile::rename(from, target + QLatin1String(companion));
    }
    setAside = target;
    AppLog::instance().note(
        QStringLiteral("history %1: %2; set aside as %3, a new history is started").arg(path, why, target));
    return true;
}

bool HistoryStore::Impl::writeFailed(const char* what)
{
    // Code and message are taken before ROLLBACK, which would replace them with its own result.
    const int rc = sqlite3_extended_errcode(db);
    const QString why
        = QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromUtf8(sqlite3_errmsg(db)));
    exec(db, "ROLLBACK");
    // A file that went bad under the run is left for the next start to set
    // aside; a full disk or a lock may pass, and the write is tried again.
    if (badFile(rc) || (rc & 0xff) == SQLITE_IOERR) {
        fail(why);
        close();
        // Closing and giving up go together: open() looks at db before givenUp, so with db still
        // set it would go on returning true.
        givenUp = true;
    } else {
        error = why;
    }
    return false;
}

HistoryStore::HistoryStore(QString path, Access access)
    : d(std::make_unique<Impl>())
{
    d->path = std::move(path);
    d->access = access;
}

HistoryStore::~HistoryStore() = default;

// Adds no separator, so dataDir must end in one: data/ gives data/history.sqlite, but data gives
// datahistory.sqlite.
QString HistoryStore::pathIn(const QString& dataDir)
{
    return dataDir + QStringLiteral("history.sqlite");
}

bool HistoryStore::open()
{
    return d->open();
}

QString HistoryStore::error() const
{
    return d->error;
}

QString HistoryStore::setAsidePath() const
{
    return d->setAside;
}

// Stores the start only: run.id and the end fields are ignored, and the end columns stay NULL,
// which marks the run as unfinished.
qint64 HistoryStore::beginRun(const HistoryRun& run)
{
    if (!open())
        return 0;
    SqlStatement st(d->db,
        "INSERT INTO runs (learner, mode, choices, course_list, started_wall_ms) VALUES (?1, ?2, ?3, ?4, "
        "?5)");
    st.bindText(1, run.learner);
    st.bindInt(2, run.mode);
    st.bindText(3, run.choices);
    st.bindText(4, run.courseList);
    st.bindInt(5, run.startedWall);
    if (st.step() != SQLITE_DONE) {
        d->writeFailed("a run cannot be written");
        return 0;
    }
    return sqlite3_last_insert_rowid(d->db);
}

bool HistoryStore::addSamples(qint64 run, const QList<HistorySample>& samples)
{
    // An empty list succeeds without opening the file, but only for a real run: run 7 gives true,
    // run 0 false.
    if (run <= 0 || samples.isEmpty())
        return run > 0;
    if (!open())
        return false;
    // One tick's reading is kept whole or not at all.
    if (!exec(d->db, "BEGIN IMMEDIATE"))
        return d->writeFailed("samples cannot be written");
    for (const HistorySample& s : samples) {
        SqlStatement st(d->db,
            "INSERT INTO samples (run, wall_ms, at_ms, course, progress_text, progress, current) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
        st.bindInt(1, run);
        st.bindInt(2, s.wall);
        st.bindInt(3, s.at);
        st.bindText(4, s.course);
        st.bindText(5, s.progressText);
        // A parameter left unbound is NULL, which keeps a text without a number apart from a
        // progress of 0.
        if (s.progress)
            st.bindInt(6, *s.progress);
        st.bindInt(7, s.current ? 1 : 0);
        if (st.step() != SQLITE_DONE)
            return d->writeFailed("samples cannot be written");
    }
    // A COMMIT refused for a lock leaves the transaction open; without the ROLLBACK in
    // writeFailed() the next BEGIN would fail.
    if (!exec(d->db, "COMMIT"))
        return d->writeFailed("samples cannot be written");
    return true;
}

bool HistoryStore::addEvent(qint64 run, const HistoryEvent& event)
{
    if (run <= 0 || !open())
        return false;
    SqlStatement st(
        d->db, "INSERT INTO events (run, wall_ms, at_ms, kind, detail) VALUES (?1, ?2, ?3, ?4, ?5)");
    st.bindInt(1, run);
    st.bindInt(2, event.wall);
    st.bindInt(3, event.at);
    st.bindText(4, event.kind);
    st.bindText(5, event.detail);
    if (st.step() != SQLITE_DONE)
        return d->writeFailed("an event cannot be written");
    return true;
}

// Overwrites an end already stored, and also returns true when no row has this id. The text in how
// must not be empty, since HistoryRun::ended() goes by it alone.
bool HistoryStore::endRun(qint64 run, qint64 wall, qint64 at, const QString& how)
{
    if (run <= 0 || !open())
        return false;
    SqlStatement st(
        d->db, "UPDATE runs SET ended_wall_ms = ?2, ended_at_ms = ?3, how_ended = ?4 WHERE id = ?1");
    st.bindInt(1, run);
    st.bindInt(2, wall);
    st.bindInt(3, at);
    st.bindText(4, how);
    if (st.step() != SQLITE_DONE)
        return d->writeFailed("the end of a run cannot be written");
    return true;
}

// Say a run starts at wall 1000, its last sample has wall 5000 and at 4000, its last event wall
// 5200 and at 4200: it ends at wall 5200, at 4200. With nothing recorded it ends at wall 1000, at
// 0. The coalesce calls are needed because SQLite's max() of several values is NULL if one of them
// is. A run that already has an end matches no row, and the result is still true.
bool HistoryStore::endCutShort(qint64 run, const QString& how)
{
    if (run <= 0 || !open())
        return false;
    SqlStatement st(d->db,
        "UPDATE runs SET "
        "ended_wall_ms = max(started_wall_ms, coalesce((SELECT max(wall_ms) FROM samples WHERE run = ?1), "
        "0), "
        "  coalesce((SELECT max(wall_ms) FROM events WHERE run = ?1), 0)), "
        "ended_at_ms = max(0, coalesce((SELECT max(at_ms) FROM samples WHERE run = ?1), 0), "
        "  coalesce((SELECT max(at_ms) FROM events WHERE run = ?1), 0)), "
        "how_ended = ?2 WHERE id = ?1 AND how_ended IS NULL");
    st.bindInt(1, run);
    st.bindText(2, how);
    if (st.step() != SQLITE_DONE)
        return d->writeFailed("the end of a run cannot be written");
    return true;
}

QList<HistoryRun> HistoryStore::runs(const QString& learner)
{
    if (!open())
        return {};
    SqlStatement st(d->db,
        "SELECT id, learner, mode, choices, course_list, started_wall_ms, ended_wall_ms, ended_at_ms, "
        "how_ended "
        "FROM runs WHERE ?1 = '' OR learner = ?1 ORDER BY id");
    st.bindText(1, learner);
    return d->readRows(st, [](SqlStatement& row) {
        HistoryRun run;
        run.id = row.columnInt64(0);
        run.learner = row.columnText(1);
        run.mode = row.columnInt(2);
        run.choices = row.columnText(3);
        run.courseList = row.columnText(4);
        run.startedWall = row.columnInt64(5);
        run.endedWall = row.columnInt64(6);
        run.endedAt = row.columnInt64(7);
        run.how = row.columnText(8);
        return run;
    });
}

// Samples of one tick can share at_ms; rowid then keeps the order in which they were inserted.
QList<HistorySample> HistoryStore::samples(qint64 run)
{
    if (!open())
        return {};
    SqlStatement st(d->db,
        "SELECT wall_ms, at_ms, course, progress_text, progress, current FROM samples WHERE run = ?1 "
        "ORDER BY at_ms, rowid");
    st.bindInt(1, run);
    return d->readRows(st, [](SqlStatement& row) {
        HistorySample s;
        s.wall = row.columnInt64(0);
        s.at = row.columnInt64(1);
        s.course = row.columnText(2);
        s.progressText = row.columnText(3);
        if (!row.columnIsNull(4))
            s.progress = row.columnInt(4);
        s.current = row.columnInt(5) != 0;
        return s;
    });
}

QList<HistoryEvent> HistoryStore::events(qint64 run)
{
    if (!open())
        return {};
    SqlStatement st(
        d->db, "SELECT wall_ms, at_ms, kind, detail FROM events WHERE run = ?1 ORDER BY at_ms, rowid");
    st.bindInt(1, run);
    return d->readRows(st, [](SqlStatement& row) {
        // The braces fill HistoryEvent by position, so the SELECT list, the column numbers and the
        // order of the struct's fields must change together.
        return HistoryEvent { row.columnInt64(0), row.columnInt64(1), row.columnText(2), row.columnText(3) };
    });
}
