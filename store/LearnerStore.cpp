/*
 * Keeps the learners and the main URL in an SQLite file, with each password sealed under one key.
 * That key is derived from a password or comes from the desktop keyring, and the meta table says
 * which and holds a check value to test it. Instance operations go through ensureOpen, which opens
 * the file on first use and verifies identity and then key. Writes run between begin and
 * finishWrite, or commit in rekey. A fatal SQLite error closes the connection, so the next call
 * opens it afresh and callers must test db before rolling back.
 */
#include "store/LearnerStore.h"

#include "core/AppLog.h"
#include "core/NewFile.h"
#include "core/Settings.h"
#include "store/Sealing.h"
#include "store/SqlStatement.h"
#include "store/SqliteFile.h"

#include <QFile>
#include <QRegularExpression>
#include <QVariant>

#include <sqlite3.h>

#include <array>
#include <vector>

namespace {

// Written into new files by buildSchema and compared by checkIdentity, as is the schema version.
// Changing either cuts the program off from files it has already made.
constexpr int kApplicationId = 0x4B4F5652; // "KOVR"
constexpr int kSchemaVersion = 1;
constexpr int kBusyTimeoutMs = 10000;
// The password column holds sealed bytes and has no length check of its own, so writeRow applies
// this limit to the plain text.
constexpr int kPasswordMaxChars = 50;
// The unique index on 学员姓名 is what makes a second learner of the same name fail, and finishWrite
// reports that as Duplicate. AUTOINCREMENT never hands out an id twice, so ordering by 编号 is the
// order of adding. Minutes are stored as text and parsed again by readRow.
const char* const kSchema = R"sql(
CREATE TABLE xy (
  编号 INTEGER PRIMARY KEY AUTOINCREMENT,
  学员姓名 TEXT CHECK (length(学员姓名) <= 50),
  学习网址 TEXT CHECK (length(学习网址) <= 254),
  学员帐号 TEXT CHECK (length(学员帐号) <= 50),
  学员密码 BLOB,
  每科学习时间 TEXT CHECK (length(每科学习时间) <= 50)
);
CREATE UNIQUE INDEX 学员姓名 ON xy (学员姓名);
CREATE TABLE sysset (
  value1 TEXT, value2 TEXT, value3 TEXT, value4 TEXT,
  value5 TEXT CHECK (length(value5) <= 200),
  value6 TEXT, value7 TEXT, value8 TEXT, value9 TEXT, value10 TEXT,
  value11 TEXT, value12 TEXT, value13 TEXT, value14 TEXT, value15 TEXT,
  value16 TEXT, value17 TEXT, value18 TEXT, value119 TEXT, value20 TEXT
);
CREATE TABLE meta (key TEXT PRIMARY KEY, value BLOB NOT NULL);
)sql";

// Stored order is rowid order; the row of the main URL is the seventh, or the
// last one when the table is shorter.
const char* const kMainUrlRow = "SELECT rowid, value5 FROM sysset ORDER BY rowid "
                                "LIMIT 1 OFFSET (SELECT min(6, count(*) - 1) FROM sysset)";

// The DELETE in rekey spells these two row names out, so a renamed row has to be changed there
// too.
const char* const kKindRow = "keykind";
const char* const kEntryRow = "keyring-id";

// Both tests are needed. The pattern refuses blanks around the number, and toInt refuses what
// overflows: 9999999999 has ten digits and matches, but does not fit an int. "+600" gives 600. On
// failure value holds nothing usable.
bool wholeNumber(const QString& text, int& value)
{
    static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]{1,10}$"));
    bool ok = false;
    value = text.toInt(&ok);
    return ok && digits.match(text).hasMatch();
}

// The low byte of an extended code is its primary code: SQLITE_IOERR_READ is 266, and 266 & 0xff
// is 10, SQLITE_IOERR. After one of these the connection is given up, whereas a busy database
// keeps it.
bool fatal(int rc)
{
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_IOERR
        || primary == SQLITE_CANTOPEN;
}

// The QVariant's type picks the column type: bytes as a blob, a string as text, anything else as
// an integer. It is a plain INSERT, so a key that is already present makes it fail.
bool writeMeta(sqlite3* db, const char* key, const QVariant& value)
{
    SqlStatement st(db, "INSERT INTO meta (key, value) VALUES (?1, ?2)");
    st.bindText(1, QString::fromLatin1(key));
    if (value.typeId() == QMetaType::QByteArray)
        st.bindBlob(2, value.toByteArray());
    else if (value.typeId() == QMetaType::QString)
        st.bindText(2, value.toString());
    else
        st.bindInt(2, value.toLongLong());
    return st.step() == SQLITE_DONE;
}

// The meta rows that describe a key: what makes it, its kind and its check value.
struct Sealing {
    KdfParams params; // password kinds only
    // Tells a right key from a wrong one when the file is opened; checkKey treats an empty value
    // as damage.
    QByteArray check;
    // Also the answer for a file that has no row for the kind.
    KeyKind kind = KeyKind::Password;
    QString entry; // keyring kind only
};

// The key `input` stands for, with fresh KDF parameters for a password, and
// the meta rows that describe it; empty when it cannot be made.
struct FreshKey {
    SealKey key;
    Sealing sealing;
};

// A keyring secret is used as the key itself, while a password goes through the derivation. There
// is no key when the secret has the wrong length or the derivation runs out of memory.
std::optional<FreshKey> freshKey(const StoreKey& input, LearnerStore::KdfStrength kdf)
{
    Sealing sealing;
    sealing.kind = input.kind;
    std::optional<SealKey> key;
    if (input.kind == KeyKind::Keyring) {
        sealing.entry = input.keyringEntry;
        key = SealKey::fromSecret(input.secret);
    } else {
        sealing.params = KdfParams::fresh(kdf == LearnerStore::KdfStrength::Minimum);
        key = SealKey::derive(input.password, sealing.params);
    }
    if (!key)
        return std::nullopt;
    // Computed from the finished key, so whoever opens the file later can test theirs against it.
    sealing.check = key->check();
    return FreshKey { *key, sealing };
}

// A keyring file gets three rows: entry, kind and check. A password file gets five: salt, two
// limits, kind and check. The caller must hold a transaction and have removed older rows, since a
// partial set would not open.
bool writeSealing(sqlite3* db, const Sealing& s)
{
    if (s.kind == KeyKind::Keyring) {
        if (!writeMeta(db, kEntryRow, s.entry))
            return false;
    } else if (!writeMeta(db, "salt", s.params.salt) || !writeMeta(db, "opslimit", s.params.opslimit)
        || !writeMeta(db, "memlimit", s.params.memlimit)) {
        return false;
    }
    return writeMeta(db, kKindRow, StoreKey::kindName(s.kind)) && writeMeta(db, "check", s.check);
}

// Fills a new, empty database in one transaction. The key is made before BEGIN, and each failure
// returns without a completed COMMIT, so no half-built schema is committed.
bool buildSchema(sqlite3* db, const StoreKey& input, const QString& mainUrl, LearnerStore::KdfStrength kdf)
{
    const std::optional<FreshKey> fresh = freshKey(input, kdf);
    if (!fresh)
        return false;

    const QByteArray pragmas = QStringLiteral("PRAGMA application_id = %1; PRAGMA user_version = %2;")
                                   .arg(kApplicationId)
                                   .arg(kSchemaVersion)
                                   .toUtf8();
    if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK
        || sqlite3_exec(db, pragmas.constData(), nullptr, nullptr, nullptr) != SQLITE_OK
        || sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    // A fresh table numbers its rows from 1, so these become 1 to 9, and row 7 is the one
    // kMainUrlRow picks: min(6, 9 - 1) is an offset of 6.
    for (int row = 0; row < 9; ++row)
        if (sqlite3_exec(db, "INSERT INTO sysset DEFAULT VALUES", nullptr, nullptr, nullptr) != SQLITE_OK)
            return false;
    SqlStatement url(db, "UPDATE sysset SET value5 = ?1 WHERE rowid = 7");
    url.bindText(1, mainUrl);
    return url.step() == SQLITE_DONE && writeSealing(db, fresh->sealing)
        && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
}

} // namespace

struct LearnerStore::Impl {
    QString path;
    // Kept for the life of the store, because opening the file again after a fatal error needs it;
    // close wipes the key but not this.
    StoreKey input;
    KdfStrength kdf;
    // Non-null between calls only after identity and key have both passed, so ensureOpen takes it
    // as the sign of a usable store.
    sqlite3* db = nullptr;
    SealKey key;
    KeyKind kind = KeyKind::Password; // what the open file is sealed under
    bool warned = false; // the default-password warning, once per store
    QString lastError;

    // Closing wipes the working key, and the caller's password or secret follows.
    ~Impl()
    {
        close();
        input.wipe();
    }

    void close()
    {
        // Accepts a null handle, and unlike sqlite3_close it allows statements that are still
        // alive. That matters because failed can close while a caller's SqlStatement is in scope.
        sqlite3_close_v2(db);
        db = nullptr;
        key.wipe();
    }

    // Gives the file up as unusable and records why. It returns false so that a check can end with
    // it in one statement.
    bool refuse(const QString& why)
    {
        close();
        lastError = why;
        AppLog::instance().note(QStringLiteral("learner database %1 cannot be used: %2").arg(path, why));
        return false;
    }

    // Must run before a rollback, which would replace the error code and message read here. After
    // a fatal error db is null on return, hence the test for db in front of the rollbacks that
    // follow it.
    StoreStatus failed(const char* what)
    {
        const int rc = sqlite3_extended_errcode(db);
        lastError = QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromUtf8(sqlite3_errmsg(db)));
        AppLog::instance().note(QStringLiteral("learner database %1: %2").arg(path, lastError));
        if (fatal(rc))
            close();
        return StoreStatus::Failed;
    }

    bool ensureOpen();
    bool checkIdentity();
    bool checkKey();
    bool openKey(const Sealing& sealing);
    // IMMEDIATE takes the write lock at the start, so a row looked up inside the transaction
    // cannot be changed by another connection before it is written.
    bool begin() { return sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK; }
    bool commit() { return sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK; }
    void rollback() { sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr); }
    StoreStatus readRow(const SqlStatement& st, Learner& row);
    StoreStatus writeRow(SqlStatement& st, const Learner& learner);
    // For trouble with the content instead of with SQLite: there is no SQLite error to read, and
    // the connection stays open for other rows.
    StoreStatus rowFailed(const QString& why)
    {
        lastError = why;
        AppLog::instance().note(QStringLiteral("learner database %1: %2").arg(path, why));
        return StoreStatus::Failed;
    }
    StoreStatus finishWrite(int rc, const char* what);
};

// Every operation on the open store starts here. Once the file has been accepted this costs one
// pointer test; after a refusal or a fatal error the next call tries everything again.
bool LearnerStore::Impl::ensureOpen()
{
    if (db)
        return true;
    // A missing file is refused here; making one is the task of createIfMissing.
    if (!NewFile::exists(path))
        return refuse(QStringLiteral("the file is missing"));
    const int rc = SqliteFile::open(path, false, kBusyTimeoutMs, &db);
    if (rc != SQLITE_OK)
        return refuse(QStringLiteral("cannot be opened: %1").arg(QString::fromUtf8(sqlite3_errstr(rc))));
    // Identity comes first, so the meta table is not looked for in another program's file. Either
    // check closes the database when it refuses.
    return checkIdentity() && checkKey();
}

bool LearnerStore::Impl::checkIdentity()
{
    static const SqliteFile::Identity ours { kApplicationId, kSchemaVersion,
        QStringLiteral("not a kovrel learner database (another program's SQLite file)"),
        QStringLiteral("unknown schema version") };
    const std::optional<SqliteFile::Problem> problem = SqliteFile::identityProblem(db, ours);
    return problem ? refuse(problem->why) : true;
}

namespace {

// The meta rows that describe the key; the reason when they cannot be read.
Result<Sealing> readSealing(sqlite3* db)
{
    // Unknown rows are skipped and absent ones leave their defaults. Judging whether the set is
    // complete is left to checkKey and openKey.
    Sealing s;
    SqlStatement meta(db, "SELECT key, value FROM meta");
    while (meta.step() == SQLITE_ROW) {
        const QString name = meta.columnText(0);
        if (name == QLatin1String("salt"))
            s.params.salt = meta.columnBlob(1);
        else if (name == QLatin1String("opslimit"))
            s.params.opslimit = meta.columnInt64(1);
        else if (name == QLatin1String("memlimit"))
            s.params.memlimit = meta.columnInt64(1);
        else if (name == QLatin1String("check"))
            s.check = meta.columnBlob(1);
        else if (name == QLatin1String(kKindRow))
            s.kind = meta.columnText(1) == QLatin1String("keyring") ? KeyKind::Keyring : KeyKind::Password;
        else if (name == QLatin1String(kEntryRow))
            s.entry = meta.columnText(1);
    }
    // The loop ends on an error as well as at the last row; only the code tells a complete set
    // from one cut short.
    if (meta.rc() != SQLITE_DONE)
        return Failed(sqliteFileError(meta.rc()));
    return s;
}

} // namespace

// Obtains the key, then proves it against the check value. A wrong password therefore fails here
// once, not later at each learner.
bool LearnerStore::Impl::checkKey()
{
    const Result<Sealing> read = readSealing(db);
    if (!read)
        return refuse(read.reason().source());
    const Sealing& sealing = *read;
    if (sealing.check.isEmpty())
        return refuse(QStringLiteral("damaged (key parameters unusable)"));
    if (!openKey(sealing))
        return false;
    if (!key.opens(sealing.check))
        return refuse(sealing.kind == KeyKind::Keyring
                ? QStringLiteral("wrong key from the desktop keyring (key check failed)")
                : QStringLiteral("wrong database password (key check failed)"));
    // Reading the file yields just keyring or password. Whether the password is the built-in
    // default follows from what the caller supplied.
    kind = sealing.kind == KeyKind::Keyring ? KeyKind::Keyring : StoreKey::fromPassword(input.password).kind;
    // A retry that succeeds removes the reason left by the earlier refusal.
    lastError.clear();
    // The flag outlives close, so a store that is reopened does not log the warning again.
    if (kind == KeyKind::DefaultPassword && !warned) {
        warned = true;
        AppLog::instance().note(defaultPasswordWarning());
    }
    return true;
}

// The kind in the file and the kind supplied must agree; each mismatch gets its own reason, since
// asking for a password does not help with a keyring file or the reverse. On success the key is
// set but not yet proven, which checkKey does next.
bool LearnerStore::Impl::openKey(const Sealing& sealing)
{
    if (sealing.kind == KeyKind::Keyring) {
        if (input.kind != KeyKind::Keyring)
            return refuse(
                QStringLiteral("its key is kept in the desktop keyring, not derived from a password"));
        // Looked at before the secret, so an unreachable keyring is reported as such and not as a
        // key of the wrong length.
        if (!input.unavailable.isEmpty())
            return refuse(
                QStringLiteral("the desktop keyring did not give its key (%1)").arg(input.unavailable));
        const std::optional<SealKey> given = SealKey::fromSecret(input.secret);
        if (!given)
            return refuse(QStringLiteral("the key from the desktop keyring has the wrong length"));
        key = *given;
        return true;
    }
    if (input.kind == KeyKind::Keyring)
        return refuse(QStringLiteral("it is sealed under a password, not a key in the desktop keyring"));
    // The parameters come from the file and set the cost of the derivation, so they are judged
    // before it starts.
    if (!sealing.params.plausible())
        return refuse(QStringLiteral("damaged (key parameters unusable)"));
    // Uses the stored salt and limits; with fresh ones the same password would yield a different
    // key.
    const std::optional<SealKey> derived = SealKey::derive(input.password, sealing.params);
    if (!derived)
        return refuse(QStringLiteral("the key cannot be derived (out of memory)"));
    key = *derived;
    return true;
}

// The column numbers follow the SELECT in find: id, name, address, account, sealed password,
// minutes. On failure the row is partly filled, and find resets it.
StoreStatus LearnerStore::Impl::readRow(const SqlStatement& st, Learner& row)
{
    row.id = st.columnInt(0);
    row.name = st.columnText(1);
    row.url = st.columnText(2);
    row.account = st.columnText(3);
    const QByteArray sealed = st.columnBlob(4);
    // An empty column means an empty password and is not unsealed. Otherwise the name has to be
    // the one the password was sealed with.
    std::optional<QByteArray> plain = sealed.isEmpty() ? QByteArray() : key.unseal(sealed, row.name.toUtf8());
    if (!plain)
        return rowFailed(QStringLiteral("the password of learner %1 cannot be decrypted").arg(row.name));
    row.password = QString::fromUtf8(*plain);
    // Clears the decoded bytes; the QString in the row is a separate copy that the caller goes on
    // using.
    wipeBytes(*plain);
    if (!wholeNumber(st.columnText(5), row.minutes))
        return rowFailed(QStringLiteral("每科学习时间 of learner %1 is not a whole number").arg(row.name));
    return StoreStatus::Ok;
}

// Binds ?1 to ?5, the numbering that INSERT and UPDATE share, and leaves running the statement to
// the caller. On failure nothing has been written, but the caller's transaction is still open.
StoreStatus LearnerStore::Impl::writeRow(SqlStatement& st, const Learner& learner)
{
    // Counts code points, as length() in the schema does for text. A character outside the basic
    // plane counts once here, though it takes two units in a QString.
    if (learner.password.toUcs4().size() > kPasswordMaxChars)
        return rowFailed(QStringLiteral("the password is longer than %1 characters").arg(kPasswordMaxChars));
    QByteArray plain = learner.password.toUtf8();
    st.bindText(1, learner.name);
    st.bindText(2, learner.url);
    st.bindText(3, learner.account);
    // The name is part of the sealing, so a renamed learner's password must be sealed again;
    // update does that by always writing the whole row.
    st.bindBlob(4, key.seal(plain, learner.name.toUtf8()));
    st.bindText(5, QString::number(learner.minutes));
    wipeBytes(plain);
    return StoreStatus::Ok;
}

// Ends the transaction that begin opened, whatever the statement's result: commit on success,
// rollback otherwise.
StoreStatus LearnerStore::Impl::finishWrite(int rc, const char* what)
{
    // Compares with the extended code, so a broken length check is not taken for a duplicate and
    // goes down the next branch as Failed.
    if (rc == SQLITE_CONSTRAINT_UNIQUE) {
        rollback();
        lastError = QStringLiteral("a learner with this name exists");
        return StoreStatus::Duplicate;
    }
    if (rc != SQLITE_DONE) {
        const StoreStatus status = failed(what);
        if (db)
            rollback();
        return status;
    }
    // A failed COMMIT can leave the transaction open, and then the next BEGIN would fail, hence
    // the rollback.
    if (!commit()) {
        const StoreStatus status = failed("commit");
        if (db)
            rollback();
        return status;
    }
    return StoreStatus::Ok;
}

LearnerStore::LearnerStore(QString path, QString password, KdfStrength kdf)
    : LearnerStore(std::move(path), StoreKey::fromPassword(password), kdf)
{
}

// Opens nothing. The file is first touched by ensureOpen, so a wrong key or a missing file shows
// up in the first operation and not here.
LearnerStore::LearnerStore(QString path, StoreKey key, KdfStrength kdf)
    : d(std::make_unique<Impl>())
{
    if (!sealingReady())
        AppLog::instance().note(QStringLiteral("libsodium cannot be initialised"));
    d->path = std::move(path);
    d->input = std::move(key);
    d->kdf = kdf;
}

// Defaulted here because unique_ptr needs the complete Impl to destroy it.
LearnerStore::~LearnerStore() = default;

QString LearnerStore::lastError() const
{
    return d->lastError;
}

Result<void> LearnerStore::createIfMissing(
    const QString& path, const QString& password, const QString& mainUrl, KdfStrength kdf)
{
    return createIfMissing(path, StoreKey::fromPassword(password), mainUrl, kdf);
}

// An existing file counts as success and is not tested against the key; ensureOpen does that
// later.
Result<void> LearnerStore::createIfMissing(
    const QString& path, const StoreKey& key, const QString& mainUrl, KdfStrength kdf)
{
    if (!sealingReady())
        return Failed(QStringLiteral("libsodium cannot be initialised"));
    const auto build = [&](sqlite3* db) { return buildSchema(db, key, mainUrl, kdf); };
    const Result<SqliteFile::Made> made
        = SqliteFile::create(path, build, QT_TRANSLATE_NOOP("Log", "无法建立学员数据库：%1"));
    if (!made)
        return Failed(made.reason());
    if (*made == SqliteFile::Made::Created)
        AppLog::instance().note(QStringLiteral("learner database %1 created").arg(path));
    return {};
}

// When the store cannot be opened, a default result goes back and lastError holds the reason. The
// other queries do the same.
Stored<QStringList> LearnerStore::names()
{
    if (!d->ensureOpen())
        return {};
    // 编号 is the rowid, so stored order and the order of adding are one.
    SqlStatement st(d->db, "SELECT 学员姓名 FROM xy ORDER BY 编号");
    QStringList names;
    while (st.step() == SQLITE_ROW)
        names << st.columnText(0);
    // The loop also stops on an error, and a list cut short must not pass for the complete one.
    if (st.rc() != SQLITE_DONE)
        return { d->failed("reading the learner names") };
    return { StoreStatus::Ok, names };
}

// Does not touch the sealed password, so it answers even for a row that find could not decrypt.
// SQLite compares text exactly by default: "Li" and "li" are two names.
Stored<bool> LearnerStore::exists(const QString& name)
{
    if (!d->ensureOpen())
        return {};
    SqlStatement st(d->db, "SELECT 学员姓名 FROM xy WHERE 学员姓名 = ?1");
    st.bindText(1, name);
    const int rc = st.step();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        return { d->failed("looking up a learner") };
    return { StoreStatus::Ok, rc == SQLITE_ROW };
}

Stored<Learner> LearnerStore::find(const QString& name)
{
    if (!d->ensureOpen())
        return {};
    SqlStatement st(d->db,
        "SELECT 编号, 学员姓名, 学习网址, 学员帐号, 学员密码, 每科学习时间 FROM xy "
        "WHERE 学员姓名 = ?1 ORDER BY 编号 LIMIT 1");
    st.bindText(1, name);
    const int rc = st.step();
    // No such row is an answer of its own, kept apart from a read that failed.
    if (rc == SQLITE_DONE)
        return { StoreStatus::NotFound };
    if (rc != SQLITE_ROW)
        return { d->failed("reading a learner") };
    Stored<Learner> row;
    row.status = d->readRow(st, row.value);
    // Drops what readRow had filled in before it failed, so no half-read learner reaches the
    // caller.
    if (!row.ok())
        row.value = Learner();
    return row;
}

// A taken name comes back as Duplicate from the unique index, without a lookup beforehand.
StoreStatus LearnerStore::add(const Learner& learner)
{
    if (!d->ensureOpen())
        return StoreStatus::Failed;
    if (!d->begin())
        return d->failed("starting to add a learner");
    SqlStatement st(d->db,
        "INSERT INTO xy (学员姓名, 学习网址, 学员帐号, 学员密码, 每科学习时间) "
        "VALUES (?1, ?2, ?3, ?4, ?5)");
    if (d->writeRow(st, learner) != StoreStatus::Ok) {
        d->rollback();
        return StoreStatus::Failed;
    }
    return d->finishWrite(st.step(), "adding a learner");
}

// Finds the id by the present name and then updates by id, since the name itself may be changing.
// Keeping the name is no clash, while taking another learner's name yields Duplicate.
StoreStatus LearnerStore::update(const QString& currentName, const Learner& learner)
{
    if (!d->ensureOpen())
        return StoreStatus::Failed;
    if (!d->begin())
        return d->failed("starting to change a learner");
    SqlStatement row(d->db, "SELECT 编号 FROM xy WHERE 学员姓名 = ?1 ORDER BY 编号 LIMIT 1");
    row.bindText(1, currentName);
    const int found = row.step();
    if (found != SQLITE_ROW) {
        const StoreStatus status
            = found == SQLITE_DONE ? StoreStatus::NotFound : d->failed("finding a learner");
        // A fatal error in the lookup has already closed the connection, and with it went the
        // transaction.
        if (d->db)
            d->rollback();
        return status;
    }
    SqlStatement st(d->db,
        "UPDATE xy SET 学员姓名 = ?1, 学习网址 = ?2, 学员帐号 = ?3, 学员密码 = ?4, "
        "每科学习时间 = ?5 WHERE 编号 = ?6");
    // The one parameter writeRow does not bind, because INSERT has no counterpart for it.
    st.bindInt(6, row.columnInt64(0));
    if (d->writeRow(st, learner) != StoreStatus::Ok) {
        d->rollback();
        return StoreStatus::Failed;
    }
    return d->finishWrite(st.step(), "changing a learner");
}

StoreStatus LearnerStore::remove(const QString& name)
{
    if (!d->ensureOpen())
        return StoreStatus::Failed;
    if (!d->begin())
        return d->failed("starting to delete a learner");
    SqlStatement st(d->db, "DELETE FROM xy WHERE 学员姓名 = ?1");
    st.bindText(1, name);
    const int rc = st.step();
    // Read before finishWrite, which may close the connection. Deleting no row is still a
    // successful statement, so the count is what reveals an unknown name.
    const bool none = rc == SQLITE_DONE && sqlite3_changes(d->db) == 0;
    const StoreStatus status = d->finishWrite(rc, "deleting a learner");
    return status == StoreStatus::Ok && none ? StoreStatus::NotFound : status;
}

Stored<QString> LearnerStore::readHomePage()
{
    if (!d->ensureOpen())
        return {};
    // With nine rows the offset is min(6, 8) = 6, the seventh row; with three it is min(6, 2) = 2,
    // the third. An empty table gives no row and is reported apart from a read error.
    SqlStatement st(d->db, kMainUrlRow);
    if (st.step() != SQLITE_ROW) {
        if (st.rc() == SQLITE_DONE)
            d->lastError = QStringLiteral("the settings table sysset has no rows");
        else
            d->failed("reading the main URL");
        return {};
    }
    return { StoreStatus::Ok, st.columnText(1) };
}

// Writes to the row readHomePage reads, found by the same query inside the transaction. A URL over
// 200 characters breaks the check on value5 and ends as Failed.
StoreStatus LearnerStore::saveHomePage(const QString& url)
{
    if (!d->ensureOpen())
        return StoreStatus::Failed;
    if (!d->begin())
        return d->failed("starting to save the main URL");
    SqlStatement row(d->db, kMainUrlRow);
    const int found = row.step();
    if (found != SQLITE_ROW) {
        if (found == SQLITE_DONE)
            d->lastError = QStringLiteral("the settings table sysset has no rows");
        else
            d->failed("finding the main URL");
        if (d->db)
            d->rollback();
        return StoreStatus::Failed;
    }
    SqlStatement st(d->db, "UPDATE sysset SET value5 = ?1 WHERE rowid = ?2");
    st.bindText(1, url);
    st.bindInt(2, row.columnInt64(0));
    return d->finishWrite(st.step(), "saving the main URL");
}

// Tells how a file is sealed without needing its key, so a caller can learn which kind to supply.
// It uses a connection of its own and does not verify identity or check value.
Result<LearnerStore::SealInfo> LearnerStore::sealInfo(const QString& path)
{
    if (!NewFile::exists(path))
        return Failed(QStringLiteral("the file is missing"));
    sqlite3* db = nullptr;
    const int rc = SqliteFile::open(path, true, kBusyTimeoutMs, &db);
    const Result<Sealing> read
        = rc == SQLITE_OK ? readSealing(db) : Result<Sealing>(Failed(sqliteFileError(rc)));
    // Closed before the result is examined, so both outcomes release it. SQLite can hand out a
    // handle even when opening fails.
    sqlite3_close_v2(db);
    if (!read)
        return Failed(read.reason());
    return SealInfo { read->kind, read->entry };
}

// Needs the file open, because the kind is settled only once checkKey has passed.
Stored<KeyKind> LearnerStore::keyKind()
{
    if (!d->ensureOpen())
        return {};
    return { StoreStatus::Ok, d->kind };
}

// Moves every sealed password and the meta rows to the new key in one transaction. A failure at
// any point leaves the file under the old key, which ensureOpen must have proven first because the
// passwords are unsealed with it.
StoreStatus LearnerStore::rekey(const StoreKey& next)
{
    if (!d->ensureOpen())
        return StoreStatus::Failed;
    // The slow derivation comes before the write lock is taken.
    const std::optional<FreshKey> fresh = freshKey(next, d->kdf);
    if (!fresh)
        return d->rowFailed(QStringLiteral("the new key cannot be made"));
    if (!d->begin())
        return d->failed("starting to re-seal the passwords");

    struct Row {
        qint64 id;
        QString name;
        QByteArray sealed;
    };
    // The rows are collected first and the SELECT ends with its block, so the updates do not
    // change a table that is still being read.
    std::vector<Row> rows;
    {
        SqlStatement st(d->db, "SELECT 编号, 学员姓名, 学员密码 FROM xy ORDER BY 编号");
        while (st.step() == SQLITE_ROW)
            rows.push_back({ st.columnInt64(0), st.columnText(1), st.columnBlob(2) });
        if (st.rc() != SQLITE_DONE) {
            const StoreStatus status = d->failed("reading the stored passwords");
            if (d->db)
                d->rollback();
            return status;
        }
    }
    for (const Row& row : rows) {
        // An empty column means no password, as in readRow, and stays empty.
        if (row.sealed.isEmpty())
            continue;
        // The same name bytes serve unsealing and sealing again, as the row keeps its name.
        const QByteArray ad = row.name.toUtf8();
        std::optional<QByteArray> plain = d->key.unseal(row.sealed, ad);
        if (!plain) {
            // One unreadable password stops the whole change: after the switch it could no longer
            // be opened with either key the store knows.
            d->rollback();
            return d->rowFailed(
                QStringLiteral("the password of learner %1 cannot be decrypted; nothing was changed")
                    .arg(row.name));
        }
        SqlStatement update(d->db, "UPDATE xy SET 学员密码 = ?1 WHERE 编号 = ?2");
        update.bindBlob(1, fresh->key.seal(*plain, ad));
        update.bindInt(2, row.id);
        // Comes before the statement runs, so the failure path below has no plain text left to
        // clear.
        wipeBytes(*plain);
        if (update.step() != SQLITE_DONE) {
            const StoreStatus status = d->failed("re-sealing a password");
            if (d->db)
                d->rollback();
            return status;
        }
    }
    // Names the rows of both kinds. Otherwise a change from password to keyring would leave the
    // old salt and limits behind, and the leftover kind and check rows would make writeSealing
    // fail on the primary key.
    SqlStatement drop(d->db,
        "DELETE FROM meta WHERE key IN ('salt', 'opslimit', 'memlimit', 'check', 'keykind', 'keyring-id')");
    if (drop.step() != SQLITE_DONE || !writeSealing(d->db, fresh->sealing)) {
        const StoreStatus status = d->failed("writing the new key check");
        if (d->db)
            d->rollback();
        return status;
    }
    if (!d->commit()) {
        const StoreStatus status = d->failed("committing the new key");
        if (d->db)
            d->rollback();
        return status;
    }
    // Memory follows only after the commit, so until then key and file still match. The input is
    // replaced too, because reopening the file later has to use the new password or secret.
    d->key = fresh->key;
    d->input = next;
    d->kind = next.kind;
    AppLog::instance().note(QStringLiteral("learner database %1 re-sealed under a new key (%2)")
                                .arg(d->path, StoreKey::kindName(next.kind)));
    return StoreStatus::Ok;
}
