#include "store/LearnerStore.h"

#include "core/AppLog.h"
#include "core/NewFile.h"
#include "core/Settings.h"
#include "store/SqlStatement.h"
#include "store/SqliteFile.h"

#include <QFile>
#include <QRegularExpression>
#include <QVariant>

#include <sodium.h>
#include <sqlite3.h>

#include <array>
#include <vector>

namespace {

constexpr int kApplicationId = 0x4B4F5652; // "KOVR"
constexpr int kSchemaVersion = 1;
constexpr int kBusyTimeoutMs = 10000;
constexpr int kPasswordMaxChars = 50;
constexpr size_t kNonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr size_t kKeyBytes = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr size_t kMacBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;
const QByteArray kCheckText = QByteArrayLiteral("kovrel learner store key check");
const QByteArray kCheckAd = QByteArrayLiteral("meta");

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

using Key = std::array<unsigned char, kKeyBytes>;

struct KdfParams {
    QByteArray salt;
    qint64 opslimit = 0;
    qint64 memlimit = 0;
};

KdfParams freshParams(LearnerStore::KdfStrength kdf)
{
    KdfParams p;
    p.salt.resize(crypto_pwhash_SALTBYTES);
    randombytes_buf(p.salt.data(), size_t(p.salt.size()));
    const bool minimum = kdf == LearnerStore::KdfStrength::Minimum;
    p.opslimit = qint64(minimum ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE);
    p.memlimit = qint64(minimum ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE);
    return p;
}

bool plausible(const KdfParams& p)
{
    return p.salt.size() == crypto_pwhash_SALTBYTES && p.opslimit >= qint64(crypto_pwhash_OPSLIMIT_MIN)
        && p.opslimit <= 16 && p.memlimit >= qint64(crypto_pwhash_MEMLIMIT_MIN)
        && p.memlimit <= (qint64(1) << 30);
}

const char* const kKindRow = "keykind";
const char* const kEntryRow = "keyring-id";

bool deriveKey(const QString& password, const KdfParams& p, Key& key)
{
    QByteArray secret = password.toUtf8();
    const int rc = crypto_pwhash(key.data(), key.size(), secret.constData(), size_t(secret.size()),
        reinterpret_cast<const unsigned char*>(p.salt.constData()), (unsigned long long)p.opslimit,
        size_t(p.memlimit), crypto_pwhash_ALG_ARGON2ID13);
    sodium_memzero(secret.data(), size_t(secret.size()));
    return rc == 0;
}

// A keyring secret is random already: it is the key itself.
bool keyFromSecret(const QByteArray& secret, Key& key)
{
    if (secret.size() != qsizetype(key.size()))
        return false;
    std::copy(secret.cbegin(), secret.cend(), key.begin());
    return true;
}

// nonce || ciphertext, bound to `ad` so that a value cannot be moved to another row.
QByteArray seal(const QByteArray& plain, const QByteArray& ad, const Key& key)
{
    QByteArray out(qsizetype(kNonceBytes + size_t(plain.size()) + kMacBytes), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    randombytes_buf(nonce, kNonceBytes);
    unsigned long long len = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(nonce + kNonceBytes, &len,
        reinterpret_cast<const unsigned char*>(plain.constData()), size_t(plain.size()),
        reinterpret_cast<const unsigned char*>(ad.constData()), size_t(ad.size()), nullptr, nonce,
        key.data());
    return out;
}

bool unseal(const QByteArray& sealed, const QByteArray& ad, const Key& key, QByteArray& plain)
{
    if (size_t(sealed.size()) < kNonceBytes + kMacBytes)
        return false;
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.constData());
    plain.resize(qsizetype(size_t(sealed.size()) - kNonceBytes - kMacBytes));
    unsigned long long len = 0;
    return crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(plain.data()), &len,
               nullptr, nonce + kNonceBytes, size_t(sealed.size()) - kNonceBytes,
               reinterpret_cast<const unsigned char*>(ad.constData()), size_t(ad.size()), nonce, key.data())
        == 0;
}

bool wholeNumber(const QString& text, int& value)
{
    static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]{1,10}$"));
    bool ok = false;
    value = text.toInt(&ok);
    return ok && digits.match(text).hasMatch();
}

bool fatal(int rc)
{
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_IOERR
        || primary == SQLITE_CANTOPEN;
}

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
    QByteArray check;
    KeyKind kind = KeyKind::Password;
    QString entry; // keyring kind only
};

// The key `input` stands for, with fresh KDF parameters for a password.
bool freshKey(const StoreKey& input, LearnerStore::KdfStrength kdf, Key& key, Sealing& sealing)
{
    sealing.kind = input.kind;
    if (input.kind == KeyKind::Keyring) {
        sealing.entry = input.keyringEntry;
        if (!keyFromSecret(input.secret, key))
            return false;
    } else {
        sealing.params = freshParams(kdf);
        if (!deriveKey(input.password, sealing.params, key))
            return false;
    }
    sealing.check = seal(kCheckText, kCheckAd, key);
    return true;
}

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

bool buildSchema(sqlite3* db, const StoreKey& input, const QString& mainUrl, LearnerStore::KdfStrength kdf)
{
    Key key;
    Sealing sealing;
    const bool made = freshKey(input, kdf, key, sealing);
    sodium_memzero(key.data(), key.size());
    if (!made)
        return false;

    const QByteArray pragmas = QStringLiteral("PRAGMA application_id = %1; PRAGMA user_version = %2;")
                                   .arg(kApplicationId)
                                   .arg(kSchemaVersion)
                                   .toUtf8();
    if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK
        || sqlite3_exec(db, pragmas.constData(), nullptr, nullptr, nullptr) != SQLITE_OK
        || sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    for (int row = 0; row < 9; ++row)
        if (sqlite3_exec(db, "INSERT INTO sysset DEFAULT VALUES", nullptr, nullptr, nullptr) != SQLITE_OK)
            return false;
    SqlStatement url(db, "UPDATE sysset SET value5 = ?1 WHERE rowid = 7");
    url.bindText(1, mainUrl);
    return url.step() == SQLITE_DONE && writeSealing(db, sealing)
        && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
}

} // namespace

struct LearnerStore::Impl {
    QString path;
    StoreKey input;
    KdfStrength kdf;
    sqlite3* db = nullptr;
    Key key {};
    KeyKind kind = KeyKind::Password; // what the open file is sealed under
    bool warned = false; // the default-password warning, once per store
    QString lastError;

    ~Impl()
    {
        close();
        input.wipe();
    }

    void close()
    {
        sqlite3_close_v2(db);
        db = nullptr;
        sodium_memzero(key.data(), key.size());
    }

    bool refuse(const QString& why)
    {
        close();
        lastError = why;
        AppLog::instance().note(QStringLiteral("learner database %1 cannot be used: %2").arg(path, why));
        return false;
    }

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
    bool begin() { return sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK; }
    bool commit() { return sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK; }
    void rollback() { sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr); }
    StoreStatus readRow(const SqlStatement& st, Learner& row);
    StoreStatus writeRow(SqlStatement& st, const Learner& learner);
    StoreStatus rowFailed(const QString& why)
    {
        lastError = why;
        AppLog::instance().note(QStringLiteral("learner database %1: %2").arg(path, why));
        return StoreStatus::Failed;
    }
    StoreStatus finishWrite(int rc, const char* what);
};

bool LearnerStore::Impl::ensureOpen()
{
    if (db)
        return true;
    if (!NewFile::exists(path))
        return refuse(QStringLiteral("the file is missing"));
    const int rc = SqliteFile::open(path, false, kBusyTimeoutMs, &db);
    if (rc != SQLITE_OK)
        return refuse(QStringLiteral("cannot be opened: %1").arg(QString::fromUtf8(sqlite3_errstr(rc))));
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

// SQLITE_DONE when the rows were read, else the error.
int readSealing(sqlite3* db, Sealing& s)
{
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
    return meta.rc();
}

} // namespace

bool LearnerStore::Impl::checkKey()
{
    Sealing sealing;
    const int rc = readSealing(db, sealing);
    if (rc != SQLITE_DONE)
        return refuse(sqliteFileError(rc));
    if (sealing.check.isEmpty())
        return refuse(QStringLiteral("damaged (key parameters unusable)"));
    if (!openKey(sealing))
        return false;
    QByteArray plain;
    if (!unseal(sealing.check, kCheckAd, key, plain) || plain != kCheckText)
        return refuse(sealing.kind == KeyKind::Keyring
                ? QStringLiteral("wrong key from the desktop keyring (key check failed)")
                : QStringLiteral("wrong database password (key check failed)"));
    kind = sealing.kind == KeyKind::Keyring ? KeyKind::Keyring : StoreKey::fromPassword(input.password).kind;
    lastError.clear();
    if (kind == KeyKind::DefaultPassword && !warned) {
        warned = true;
        AppLog::instance().note(defaultPasswordWarning());
    }
    return true;
}

bool LearnerStore::Impl::openKey(const Sealing& sealing)
{
    if (sealing.kind == KeyKind::Keyring) {
        if (input.kind != KeyKind::Keyring)
            return refuse(
                QStringLiteral("its key is kept in the desktop keyring, not derived from a password"));
        if (!input.unavailable.isEmpty())
            return refuse(
                QStringLiteral("the desktop keyring did not give its key (%1)").arg(input.unavailable));
        if (!keyFromSecret(input.secret, key))
            return refuse(QStringLiteral("the key from the desktop keyring has the wrong length"));
        return true;
    }
    if (input.kind == KeyKind::Keyring)
        return refuse(QStringLiteral("it is sealed under a password, not a key in the desktop keyring"));
    if (!plausible(sealing.params))
        return refuse(QStringLiteral("damaged (key parameters unusable)"));
    if (!deriveKey(input.password, sealing.params, key))
        return refuse(QStringLiteral("the key cannot be derived (out of memory)"));
    return true;
}

StoreStatus LearnerStore::Impl::readRow(const SqlStatement& st, Learner& row)
{
    row.id = st.columnInt(0);
    row.name = st.columnText(1);
    row.url = st.columnText(2);
    row.account = st.columnText(3);
    QByteArray plain;
    const QByteArray sealed = st.columnBlob(4);
    if (!sealed.isEmpty() && !unseal(sealed, row.name.toUtf8(), key, plain))
        return rowFailed(QStringLiteral("the password of learner %1 cannot be decrypted").arg(row.name));
    row.password = QString::fromUtf8(plain);
    sodium_memzero(plain.data(), size_t(plain.size()));
    if (!wholeNumber(st.columnText(5), row.minutes))
        return rowFailed(QStringLiteral("每科学习时间 of learner %1 is not a whole number").arg(row.name));
    return StoreStatus::Ok;
}

StoreStatus LearnerStore::Impl::writeRow(SqlStatement& st, const Learner& learner)
{
    if (learner.password.toUcs4().size() > kPasswordMaxChars)
        return rowFailed(QStringLiteral("the password is longer than %1 characters").arg(kPasswordMaxChars));
    QByteArray plain = learner.password.toUtf8();
    st.bindText(1, learner.name);
    st.bindText(2, learner.url);
    st.bindText(3, learner.account);
    st.bindBlob(4, seal(plain, learner.name.toUtf8(), key));
    st.bindText(5, QString::number(learner.minutes));
    sodium_memzero(plain.data(), size_t(plain.size()));
    return StoreStatus::Ok;
}

StoreStatus LearnerStore::Impl::finishWrite(int rc, const char* what)
{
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

LearnerStore::LearnerStore(QString path, StoreKey key, KdfStrength kdf)
    : d(std::make_unique<Impl>())
{
    if (sodium_init() < 0)
        AppLog::instance().note(QStringLiteral("libsodium cannot be initialised"));
    d->path = std::move(path);
    d->input = std::move(key);
    d->kdf = kdf;
}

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

Result<void> LearnerStore::createIfMissing(
    const QString& path, const StoreKey& key, const QString& mainUrl, KdfStrength kdf)
{
    if (sodium_init() < 0)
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

Stored<QStringList> LearnerStore::names()
{
    if (!d->ensureOpen())
        return {};
    // 编号 is the rowid, so stored order and the order of adding are one.
    SqlStatement st(d->db, "SELECT 学员姓名 FROM xy ORDER BY 编号");
    QStringList names;
    while (st.step() == SQLITE_ROW)
        names << st.columnText(0);
    if (st.rc() != SQLITE_DONE)
        return { d->failed("reading the learner names") };
    return { StoreStatus::Ok, names };
}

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
    if (rc == SQLITE_DONE)
        return { StoreStatus::NotFound };
    if (rc != SQLITE_ROW)
        return { d->failed("reading a learner") };
    Stored<Learner> row;
    row.status = d->readRow(st, row.value);
    if (!row.ok())
        row.value = Learner();
    return row;
}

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
        if (d->db)
            d->rollback();
        return status;
    }
    SqlStatement st(d->db,
        "UPDATE xy SET 学员姓名 = ?1, 学习网址 = ?2, 学员帐号 = ?3, 学员密码 = ?4, "
        "每科学习时间 = ?5 WHERE 编号 = ?6");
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
    const bool none = rc == SQLITE_DONE && sqlite3_changes(d->db) == 0;
    const StoreStatus status = d->finishWrite(rc, "deleting a learner");
    return status == StoreStatus::Ok && none ? StoreStatus::NotFound : status;
}

Stored<QString> LearnerStore::readHomePage()
{
    if (!d->ensureOpen())
        return {};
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

Result<LearnerStore::SealInfo> LearnerStore::sealInfo(const QString& path)
{
    if (!NewFile::exists(path))
        return Failed(QStringLiteral("the file is missing"));
    sqlite3* db = nullptr;
    int rc = SqliteFile::open(path, true, kBusyTimeoutMs, &db);
    Sealing sealing;
    if (rc == SQLITE_OK)
        rc = readSealing(db, sealing);
    sqlite3_close_v2(db);
    if (rc != SQLITE_DONE)
        return Failed(sqliteFileError(rc));
    return SealInfo { sealing.kind, sealing.entry };
}

Stored<KeyKind> LearnerStore::keyKind()
{
    if (!d->ensureOpen())
        return {};
    return { StoreStatus::Ok, d->kind };
}

StoreStatus LearnerStore::rekey(const StoreKey& next)
{
    if (!d->ensureOpen())
        return StoreStatus::Failed;
    // The slow derivation comes before the write lock is taken.
    Key newKey;
    Sealing sealing;
    if (!freshKey(next, d->kdf, newKey, sealing)) {
        sodium_memzero(newKey.data(), newKey.size());
        return d->rowFailed(QStringLiteral("the new key cannot be made"));
    }
    const auto give = [&newKey](StoreStatus status) {
        sodium_memzero(newKey.data(), newKey.size());
        return status;
    };
    if (!d->begin())
        return give(d->failed("starting to re-seal the passwords"));

    struct Row {
        qint64 id;
        QString name;
        QByteArray sealed;
    };
    std::vector<Row> rows;
    {
        SqlStatement st(d->db, "SELECT 编号, 学员姓名, 学员密码 FROM xy ORDER BY 编号");
        while (st.step() == SQLITE_ROW)
            rows.push_back({ st.columnInt64(0), st.columnText(1), st.columnBlob(2) });
        if (st.rc() != SQLITE_DONE) {
            const StoreStatus status = d->failed("reading the stored passwords");
            if (d->db)
                d->rollback();
            return give(status);
        }
    }
    for (const Row& row : rows) {
        if (row.sealed.isEmpty())
            continue;
        QByteArray plain;
        const QByteArray ad = row.name.toUtf8();
        if (!unseal(row.sealed, ad, d->key, plain)) {
            d->rollback();
            return give(d->rowFailed(
                QStringLiteral("the password of learner %1 cannot be decrypted; nothing was changed")
                    .arg(row.name)));
        }
        SqlStatement update(d->db, "UPDATE xy SET 学员密码 = ?1 WHERE 编号 = ?2");
        update.bindBlob(1, seal(plain, ad, newKey));
        update.bindInt(2, row.id);
        sodium_memzero(plain.data(), size_t(plain.size()));
        if (update.step() != SQLITE_DONE) {
            const StoreStatus status = d->failed("re-sealing a password");
            if (d->db)
                d->rollback();
            return give(status);
        }
    }
    SqlStatement drop(d->db,
        "DELETE FROM meta WHERE key IN ('salt', 'opslimit', 'memlimit', 'check', 'keykind', 'keyring-id')");
    if (drop.step() != SQLITE_DONE || !writeSealing(d->db, sealing)) {
        const StoreStatus status = d->failed("writing the new key check");
        if (d->db)
            d->rollback();
        return give(status);
    }
    if (!d->commit()) {
        const StoreStatus status = d->failed("committing the new key");
        if (d->db)
            d->rollback();
        return give(status);
    }
    d->key = newKey;
    d->input = next;
    d->kind = next.kind;
    AppLog::instance().note(QStringLiteral("learner database %1 re-sealed under a new key (%2)")
                                .arg(d->path, StoreKey::kindName(next.kind)));
    return give(StoreStatus::Ok);
}
