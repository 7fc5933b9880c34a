/*
 * Runs LearnerStore against real SQLite files in a temporary folder and checks what it returns,
 * what it refuses and what it leaves on disk. The folder is emptied before each test; the test
 * then builds a file through createIfMissing() or raw SQL, opens one or more stores on the same
 * path and compares statuses, values and often the file's bytes. Raw SQLite connections put the
 * file into states the store would not produce itself, or read what it recorded without going
 * through it. Data tables name their keys as plain strings, which keyNamed() turns into StoreKey
 * values, so a file can be sealed under one key and opened under another.
 */
#include "store/LearnerStore.h"
#include "store/SqlStatement.h"
#include "support/TempStore.h"

#include "core/AppLog.h"
#include "support/TestFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>
#include <sys/stat.h>

using TestFiles::bytesOf;

namespace {

// Must stay the password that the store recognises as its built-in default: the key kind tests
// expect KeyKind::DefaultPassword for it, and the log test expects a warning when it is used.
const QString kPassword = QStringLiteral("KTV#(^((*(#");
const QString kMainUrl = QStringLiteral("http://portal.test/portal/index.action");

Learner learner(const QString& name, const QString& password = QStringLiteral("pw-1"))
{
    return TempStore::learner(name, password);
}

// Runs SQL over a connection of its own, so the store's rules and sealing do not apply.
// sqlite3_exec() takes several statements separated by semicolons and stops at the first that
// fails. The create flag matters for the "foreign" file, which does not exist before this call.
bool rawExec(const QString& path, const QByteArray& sql)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(
        QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    const bool ok = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// The home page into `url` when it can be read; `url` stays as it was otherwise.
bool readHome(LearnerStore&& store, QString& url)
{
    const Stored<QString> home = store.readHomePage();
    if (home.ok())
        url = home.value;
    return home.ok();
}

// std::move is just a cast here: the other overload takes a reference and moves nothing out of it,
// so the caller's store stays open and usable after the call.
bool readHome(LearnerStore& store, QString& url)
{
    return readHome(std::move(store), url);
}

// The forwarding reference lets one helper take both a named store and a temporary that lives for
// a single statement.
template <typename Store> bool saveHome(Store&& store, const QString& url)
{
    return store.saveHomePage(url) == StoreStatus::Ok;
}

// A failed read comes back as a one-entry marker list, so a test expecting an empty list cannot
// pass because reading failed.
QStringList addedOrder(LearnerStore& store)
{
    const Stored<QStringList> names = store.names();
    return names.ok() ? names.value : QStringList { QStringLiteral("<failed>") };
}

constexpr auto kQuick = LearnerStore::KdfStrength::Minimum;

// The secret is one character repeated to the full secret length, so keys with different fill
// characters are well-formed yet different.
StoreKey keyringKey(char fill = 'k', const QString& entry = QStringLiteral("dbase.fgb test-entry"))
{
    return StoreKey::fromKeyring(QByteArray(StoreKey::kSecretBytes, fill), entry);
}

// Turns the key names used in the data tables into keys. A given name yields the same key on each
// call, which lets a test seal a file and later reopen it by name. Names without a branch, such as
// "other keyring", reach the last line, so a new kind of key needs its own branch above it.
StoreKey keyNamed(const QString& which)
{
    if (which == QLatin1String("default"))
        return StoreKey::fromPassword(kPassword);
    if (which == QLatin1String("own"))
        return StoreKey::fromPassword(QStringLiteral("an own password"));
    if (which == QLatin1String("other own"))
        return StoreKey::fromPassword(QStringLiteral("another password"));
    if (which == QLatin1String("keyring"))
        return keyringKey('k', QStringLiteral("dbase.fgb first"));
    return keyringKey('n', QStringLiteral("dbase.fgb second"));
}

// Reads the recorded key kind straight from the meta table, so the check does not depend on how
// the store interprets it. Without such a row the result is a null string. The text belongs to the
// statement and is copied before finalizing; the statement is finalized before closing because
// SQLite will not close a connection that still has one.
QString metaKind(const QString& path)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT value FROM meta WHERE key = 'keykind'", -1, &st, nullptr);
    QString kind;
    if (sqlite3_step(st) == SQLITE_ROW)
        kind = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return kind;
}

} // namespace

// Qt Test runs the private slots as tests, feeding each from the slot of the same name ending in
// _data where there is one. Helpers therefore sit outside the slots section, or they would be run
// as tests themselves.
class TestLearnerStore : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Where the database belongs; init() sets the path but creates no file there.
    QString m_path;

    // True means that a file is present afterwards, not that it was made now or opens with this
    // password: an existing file also counts as success, which existingFileIsNeverReplaced()
    // relies on.
    bool create(const QString& password = kPassword)
    {
        return LearnerStore::createIfMissing(m_path, password, kMainUrl, LearnerStore::KdfStrength::Minimum)
            .ok();
    }

private slots:
    // Qt Test calls this before each test function and before each data row, so no row sees files
    // left by the one before.
    void init()
    {
        QDir(m_dir.path()).removeRecursively();
        // removeRecursively() deletes the folder itself along with its content, so it has to be
        // made again.
        QDir().mkpath(m_dir.path());
        m_path = m_dir.filePath(QStringLiteral("dbase.fgb"));
    }

    void freshFileHasTemplateContent()
    {
        QVERIFY(create());
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(m_path).constData(), &st), 0);
        // The mask drops the file type bits, leaving the permissions: read and write for the
        // owner, nothing for others.
        QCOMPARE(int(st.st_mode & 0777), 0600);
        // Hidden files are listed too, so a leftover temporary file or journal would show up here.
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList { QStringLiteral("dbase.fgb") });

        LearnerStore store(m_path, kPassword);
        QString url;
        QVERIFY(readHome(store, url));
        QCOMPARE(url, kMainUrl);
        QCOMPARE(addedOrder(store), QStringList());
    }

    void mainUrlSurvivesRestart()
    {
        QVERIFY(create());
        // Holds both kinds of quote, which would break an SQL statement put together by joining
        // strings.
        const QString next = QStringLiteral("http://portal.test/portal/other.action?a='1\"");
        // Each temporary store is gone at the end of its statement, so the value read next must
        // come from the file and not from memory.
        QVERIFY(saveHome(LearnerStore(m_path, kPassword), next));
        QString url;
        QVERIFY(readHome(LearnerStore(m_path, kPassword), url));
        QCOMPARE(url, next);
    }

    void shortSettingsTableUsesLastRow_data()
    {
        // The address is kept in the seventh row, or in the last row if the table is shorter: five
        // rows give row 5, one gives row 1, nine still give row 7.
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("usedRow");
        QTest::newRow("five rows") << 5 << 5;
        QTest::newRow("one row") << 1 << 1;
        QTest::newRow("nine rows") << 9 << 7;
    }

    void shortSettingsTableUsesLastRow()
    {
        QFETCH(int, rows);
        QFETCH(int, usedRow);
        QVERIFY(create());
        // Cuts the table to the wanted length, then labels each row with its own number, so the
        // address read back tells which row was used. With five rows left, the store must return
        // "row 5".
        QVERIFY(rawExec(m_path,
            QByteArray("DELETE FROM sysset WHERE rowid > ") + QByteArray::number(rows)
                + "; UPDATE sysset SET value5 = 'row ' || rowid;"));
        LearnerStore store(m_path, kPassword);
        QString url;
        QVERIFY(readHome(store, url));
        QCOMPARE(url, QStringLiteral("row %1").arg(usedRow));
        // Saving and then reading again shows that both pick the same row, also in a shortened
        // table.
        QVERIFY(saveHome(store, QStringLiteral("saved")));
        QVERIFY(readHome(store, url));
        QCOMPARE(url, QStringLiteral("saved"));
    }

    // With no row to hold the address, reading fails and leaves the caller's string untouched.
    // Saving fails as well instead of adding a row.
    void emptySettingsTableFails()
    {
        QVERIFY(create());
        QVERIFY(rawExec(m_path, "DELETE FROM sysset"));
        LearnerStore store(m_path, kPassword);
        QString url = QStringLiteral("unchanged");
        QVERIFY(!readHome(store, url));
        QCOMPARE(url, QStringLiteral("unchanged"));
        QVERIFY(!saveHome(store, QStringLiteral("x")));
    }

    void learnersKeepTheOrderOfAdding()
    {
        QVERIFY(create());
        LearnerStore store(m_path, kPassword, LearnerStore::KdfStrength::Minimum);
        // Added out of alphabetical order, so a list sorted by name would give A, B, C and fail
        // the comparison.
        for (const char* name : { "B", "A", "C" })
            QCOMPARE(store.add(learner(QString::fromLatin1(name))), StoreStatus::Ok);
        QCOMPARE(addedOrder(store), (QStringList { "B", "A", "C" }));
        QCOMPARE(store.remove(QStringLiteral("A")), StoreStatus::Ok);
        QCOMPARE(store.add(learner(QStringLiteral("D"))), StoreStatus::Ok);
        // D goes to the end rather than into the gap left by A.
        QCOMPARE(addedOrder(store), (QStringList { "B", "C", "D" }));
        const Stored<QStringList> stored = store.names();
        QCOMPARE(stored.status, StoreStatus::Ok);
        QCOMPARE(stored.value, (QStringList { "B", "C", "D" }));
        // Removing a name that is already gone is reported as NotFound, not as a silent success.
        QCOMPARE(store.remove(QStringLiteral("A")), StoreStatus::NotFound);
    }

    void awkwardNamesBehaveLikeAnyOther_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("double quote") << QStringLiteral("张\"三");
        QTest::newRow("apostrophe") << QStringLiteral("O'Brien");
        // Pasted into a WHERE clause as text, this name would turn the condition into one that
        // matches every row.
        QTest::newRow("sql text") << QStringLiteral("x' OR '1'='1");
        QTest::newRow("both quotes and blanks") << QStringLiteral("a \"b\" 'c'");
    }

    void awkwardNamesBehaveLikeAnyOther()
    {
        QFETCH(QString, name);
        QVERIFY(create());
        LearnerStore store(m_path, kPassword);
        // A bystander: the final list must hold exactly this learner, so a name that matched too
        // many rows on update or removal would be noticed.
        QCOMPARE(store.add(learner(QStringLiteral("other"))), StoreStatus::Ok);
        QCOMPARE(store.add(learner(name, QStringLiteral("p'\"w"))), StoreStatus::Ok);
        const Stored<bool> found = store.exists(name);
        QCOMPARE(found.status, StoreStatus::Ok);
        QVERIFY(found.value);

        Stored<Learner> row = store.find(name);
        QCOMPARE(row.status, StoreStatus::Ok);
        QCOMPARE(row.value.password, QStringLiteral("p'\"w"));
        // The row that was read is changed and written back whole under its old name, so one
        // update carries both the new account and the rename. The password must still open under
        // the new name.
        row.value.account = QStringLiteral("changed");
        row.value.name = name + QStringLiteral("'2");
        QCOMPARE(store.update(name, row.value), StoreStatus::Ok);
        row = store.find(name + QStringLiteral("'2"));
        QCOMPARE(row.status, StoreStatus::Ok);
        QCOMPARE(row.value.account, QStringLiteral("changed"));
        QCOMPARE(row.value.password, QStringLiteral("p'\"w"));
        QCOMPARE(store.remove(name + QStringLiteral("'2")), StoreStatus::Ok);
        QCOMPARE(addedOrder(store), QStringList { QStringLiteral("other") });
    }

    void duplicateNamesAreRefused()
    {
        QVERIFY(create());
        LearnerStore store(m_path, kPassword);
        QCOMPARE(store.add(learner(QStringLiteral("A"), QStringLiteral("a"))), StoreStatus::Ok);
        QCOMPARE(store.add(learner(QStringLiteral("B"), QStringLiteral("b"))), StoreStatus::Ok);
        QCOMPARE(store.add(learner(QStringLiteral("A"), QStringLiteral("x"))), StoreStatus::Duplicate);

        Learner renamed = learner(QStringLiteral("A"), QStringLiteral("changed"));
        // B exists, but its new name is taken by A, so the whole update is refused and B keeps its
        // password "b".
        QCOMPARE(store.update(QStringLiteral("B"), renamed), StoreStatus::Duplicate);
        const Stored<Learner> b = store.find(QStringLiteral("B"));
        QCOMPARE(b.status, StoreStatus::Ok);
        QCOMPARE(b.value.password, QStringLiteral("b"));
        QCOMPARE(addedOrder(store), (QStringList { "A", "B" }));
        // The new name A is taken here too, yet the answer is NotFound: a missing row to update
        // counts before a clash of names.
        QCOMPARE(store.update(QStringLiteral("nobody"), renamed), StoreStatus::NotFound);
        // The store stays usable after a refused write.
        QCOMPARE(store.add(learner(QStringLiteral("C"))), StoreStatus::Ok);
    }

    void fieldLengthsAreEnforced_data()
    {
        // The number picks the field to fill: 0 name, 1 url, 2 account, 3 password. Rows sit on
        // both sides of a limit: 50 characters pass and 51 fail for a name or password, 254 pass
        // and 255 fail for a url.
        QTest::addColumn<int>("field");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("name 50") << 0 << 50 << true;
        QTest::newRow("name 51") << 0 << 51 << false;
        QTest::newRow("url 254") << 1 << 254 << true;
        QTest::newRow("url 255") << 1 << 255 << false;
        QTest::newRow("account 51") << 2 << 51 << false;
        QTest::newRow("password 50") << 3 << 50 << true;
        QTest::newRow("password 51") << 3 << 51 << false;
    }

    void fieldLengthsAreEnforced()
    {
        QFETCH(int, field);
        QFETCH(int, length);
        QFETCH(bool, accepted);
        QVERIFY(create());
        LearnerStore store(m_path, kPassword);
        Learner l = learner(QStringLiteral("n"));
        // The character takes three bytes in UTF-8, so 50 of them are 150 bytes; a limit counted
        // in bytes would wrongly refuse the "name 50" row.
        const QString text(length, QChar(0x5B66)); // a CJK character counts as one
        // The other fields keep their ordinary values, so a refusal can be put down to the one
        // overwritten.
        QString* fields[] = { &l.name, &l.url, &l.account, &l.password };
        *fields[field] = text;
        QCOMPARE(store.add(l), accepted ? StoreStatus::Ok : StoreStatus::Failed);
        // A refused learner must leave no row behind, not even a shortened one.
        QCOMPARE(addedOrder(store).size(), accepted ? 1 : 0);
    }

    void minutesMustBeAWholeNumber_data()
    {
        // Each value is an SQL literal with its own quotes, because it is joined into the UPDATE
        // as it stands; NULL has none and so becomes a real null. The "too large" value is all
        // digits but exceeds 2147483647, the largest 32-bit int.
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("readable");
        QTest::newRow("digits") << QByteArray("'600'") << true;
        QTest::newRow("letters") << QByteArray("'abc'") << false;
        QTest::newRow("fraction") << QByteArray("'12.5'") << false;
        QTest::newRow("empty") << QByteArray("''") << false;
        QTest::newRow("null") << QByteArray("NULL") << false;
        QTest::newRow("too large") << QByteArray("'99999999999'") << false;
    }

    void minutesMustBeAWholeNumber()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, readable);
        QVERIFY(create());
        LearnerStore store(m_path, kPassword);
        QCOMPARE(store.add(learner(QStringLiteral("A"))), StoreStatus::Ok);
        // Written through a second connection while the store is open, since the test needs values
        // of a kind the store would not write. No WHERE is needed with a single learner in the
        // table.
        QVERIFY(rawExec(m_path, "UPDATE xy SET 每科学习时间 = " + stored));
        const Stored<Learner> row = store.find(QStringLiteral("A"));
        // A bad value fails the whole lookup instead of being passed on as zero minutes.
        QCOMPARE(row.status, readable ? StoreStatus::Ok : StoreStatus::Failed);
        if (readable)
            QCOMPARE(row.value.minutes, 600);
    }

    void passwordsAreNotStoredInTheClear()
    {
        QVERIFY(create());
        // Long and odd enough not to turn up in the file by chance, and partly non-ASCII, so its
        // UTF-8 and UTF-16 forms differ by more than padding bytes.
        const QString secret = QStringLiteral("Zq9-unmistakable-秘密");
        {
            LearnerStore store(m_path, kPassword);
            QCOMPARE(store.add(learner(QStringLiteral("A"), secret)), StoreStatus::Ok);
            // Writes the secret a second time through update(), so both ways of storing a password
            // are covered by the byte search below.
            Learner a = learner(QStringLiteral("A2"), secret);
            QCOMPARE(store.update(QStringLiteral("A"), a), StoreStatus::Ok);
            const Stored<Learner> back = store.find(QStringLiteral("A2"));
            QCOMPARE(back.status, StoreStatus::Ok);
            QCOMPARE(back.value.password, secret);
        }
        const QByteArray bytes = bytesOf(m_path);
        // An unreadable file would give an empty array, and the searches below would then pass
        // without having looked at anything.
        QVERIFY(!bytes.isEmpty());
        QVERIFY(!bytes.contains(secret.toUtf8()));
        // SQLite can also keep text as UTF-16, so the same secret is searched for in that form, at
        // two bytes per code unit.
        QVERIFY(
            !bytes.contains(QByteArray(reinterpret_cast<const char*>(secret.utf16()), secret.size() * 2)));
        QVERIFY(!bytes.contains(kPassword.toUtf8()));
    }

    void passwordIsBoundToItsRow()
    {
        QVERIFY(create());
        LearnerStore store(m_path, kPassword);
        QCOMPARE(store.add(learner(QStringLiteral("A"), QStringLiteral("a-secret"))), StoreStatus::Ok);
        QCOMPARE(store.add(learner(QStringLiteral("B"), QStringLiteral("b-secret"))), StoreStatus::Ok);
        // Copies A's sealed password into B's row as it is. The key is right and the sealed value
        // intact, yet B must fail to open because the value belongs to another row; A still reads
        // normally.
        QVERIFY(rawExec(m_path,
            "UPDATE xy SET 学员密码 = (SELECT 学员密码 FROM xy WHERE 学员姓名 = 'A') "
            "WHERE 学员姓名 = 'B'"));
        QCOMPARE(store.find(QStringLiteral("B")).status, StoreStatus::Failed);
        QCOMPARE(store.find(QStringLiteral("A")).status, StoreStatus::Ok);
    }

    void unusableFilesAreRefusedAndLeftAlone_data()
    {
        // The reason is a fragment expected in lastError(), so that a file refused on the wrong
        // grounds fails the test too.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("wrong password")
            << QStringLiteral("wrong password") << QStringLiteral("wrong database password");
        QTest::newRow("random bytes") << QStringLiteral("random") << QStringLiteral("not an SQLite database");
        QTest::newRow("foreign SQLite")
            << QStringLiteral("foreign") << QStringLiteral("not a kovrel learner database");
        // SQLite accepts a file of zero bytes as an empty database, so the refusal has to come
        // from the missing learner content and not from the file format.
        QTest::newRow("empty file") << QStringLiteral("empty")
                                    << QStringLiteral("not a kovrel learner database");
        QTest::newRow("damaged") << QStringLiteral("damaged") << QStringLiteral("damaged");
        QTest::newRow("one byte short") << QStringLiteral("short") << QStringLiteral("damaged (");
    }

    void unusableFilesAreRefusedAndLeftAlone()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        makeUnusableFile(kind);
        // Taken before a store touches the file; reading, saving, adding and createIfMissing()
        // must together leave both the content and the folder listing as they are here.
        const QByteArray before = bytesOf(m_path);
        const QStringList filesBefore = QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden);

        LearnerStore store(m_path, kPassword, LearnerStore::KdfStrength::Minimum);
        QString url = QStringLiteral("unchanged");
        QVERIFY(!readHome(store, url));
        QCOMPARE(url, QStringLiteral("unchanged"));
        QVERIFY2(store.lastError().contains(reason), qPrintable(store.lastError()));
        // The reason has to stay on one line even where SQLite's own report spans several.
        QVERIFY(!store.lastError().contains(QLatin1Char('\n')));
        QVERIFY(!saveHome(store, QStringLiteral("http://x/")));
        QCOMPARE(store.add(learner(QStringLiteral("A"))), StoreStatus::Failed);
        QCOMPARE(store.names().status, StoreStatus::Failed);
        // Start-up sees the file as present and leaves it alone.
        QVERIFY(
            LearnerStore::createIfMissing(m_path, kPassword, kMainUrl, LearnerStore::KdfStrength::Minimum));

        QCOMPARE(bytesOf(m_path), before);
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), filesBefore);
    }

    // SQLite's integrity report spans lines; a refusal carries all of it on one.
    void sqliteReportIsKeptWholeOnOneLine()
    {
        // An in-memory database is enough, because the SELECT itself makes up the report, with one
        // line break in the middle and one at the end. The first must become "; " and the last
        // must vanish.
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(":memory:", &db), SQLITE_OK);
        {
            // The inner scope ends the statement before the connection is closed, as SQLite will
            // not close a connection with an unfinalized statement.
            SqlStatement st(db,
                "SELECT '*** in database main ***' || char(10) || 'Page 3: btreeInitPage() returns error "
                "code 11'"
                " || char(10)");
            QCOMPARE(st.step(), SQLITE_ROW);
            QCOMPARE(st.columnLine(0),
                QStringLiteral("*** in database main ***; Page 3: btreeInitPage() returns error code 11"));
        }
        sqlite3_close(db);
    }

    void missingFileIsNotCreatedAndRetriedLater()
    {
        // The store is built before the file exists. The failure to open must not stick: once
        // create() has made the file, this same object reads it.
        LearnerStore store(m_path, kPassword);
        QString url;
        QVERIFY(!readHome(store, url));
        QVERIFY(url.isEmpty());
        QVERIFY(store.lastError().contains(QStringLiteral("missing")));
        QCOMPARE(store.add(learner(QStringLiteral("A"))), StoreStatus::Failed);
        QVERIFY(!QFile::exists(m_path));
        // Neither the read nor the add may leave anything in the folder, such as an empty database
        // that SQLite would make if allowed to.
        QVERIFY(QDir(m_dir.path()).isEmpty(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot));

        QVERIFY(create());
        QVERIFY(readHome(store, url));
        QCOMPARE(url, kMainUrl);
    }

    void unwritableFolderCreatesNothing()
    {
        // Root may write anywhere, but nobody can create a file below a regular file.
        const QString blocker = m_dir.filePath(QStringLiteral("plain-file"));
        QFile f(blocker);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        const QString path = blocker + QStringLiteral("/dbase.fgb");
        const Result<void> created
            = LearnerStore::createIfMissing(path, kPassword, kMainUrl, LearnerStore::KdfStrength::Minimum);
        QVERIFY(!created);
        // The caller gets a reason it can show, not just a failure.
        QVERIFY(!created.reason().isEmpty());
        LearnerStore store(path, kPassword);
        QString url;
        QVERIFY(!readHome(store, url));
        // Neither creating nor reading may leave another file next to the blocker.
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList { QStringLiteral("plain-file") });
    }

    // A build killed half-way leaves its temporary file; the next start clears
    // it once it is surely nobody's, and nothing else.
    void staleTemporaryFilesAreCleared_data()
    {
        // A temporary name is a dot, the database's file name, another dot and six characters,
        // with "-journal" allowed after them. "backup1" has seven characters and "a1B2c" five, so
        // both stay. The shape alone is not enough: a fitting name with an age of 0 seconds may
        // belong to a build still running and is kept.
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("ageSeconds");
        QTest::addColumn<bool>("removed");
        QTest::newRow("old temporary file") << ".dbase.fgb.a1B2c3" << 3600 << true;
        QTest::newRow("its old journal") << ".dbase.fgb.a1B2c3-journal" << 3600 << true;
        QTest::newRow("a build under way") << ".dbase.fgb.Zz9Yy8" << 0 << false;
        QTest::newRow("other suffix") << ".dbase.fgb.backup1" << 3600 << false;
        QTest::newRow("too short to be one") << ".dbase.fgb.a1B2c" << 3600 << false;
        QTest::newRow("another file's temporary") << ".notes.txt.a1B2c3" << 3600 << false;
        QTest::newRow("not hidden") << "dbase.fgb.a1B2c3" << 3600 << false;
    }

    void staleTemporaryFilesAreCleared()
    {
        QFETCH(QString, name);
        QFETCH(int, ageSeconds);
        QFETCH(bool, removed);
        const QString path = m_dir.filePath(name);
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("half a database");
            // The data must be written out before the time is set; a later write would move the
            // modification time back to now and make an old file look fresh.
            QVERIFY(f.flush());
            QVERIFY(f.setFileTime(
                QDateTime::currentDateTimeUtc().addSecs(-ageSeconds), QFileDevice::FileModificationTime));
        }
        // Creating the database is what triggers the clearing.
        QVERIFY(create());
        QCOMPARE(!QFile::exists(path), removed);
        QVERIFY(QFile::exists(m_path));
    }

    void existingFileIsNeverReplaced()
    {
        QVERIFY(create());
        {
            LearnerStore store(m_path, kPassword);
            QCOMPARE(store.add(learner(QStringLiteral("kept"))), StoreStatus::Ok);
        }
        const QByteArray before = bytesOf(m_path);
        // Reports success although the password differs, because a file that is present is not
        // opened or compared. The bytes must stay the same and the first password must still open
        // it.
        QVERIFY(create(QStringLiteral("another password")));
        QCOMPARE(bytesOf(m_path), before);
        LearnerStore store(m_path, kPassword);
        QCOMPARE(addedOrder(store), QStringList { QStringLiteral("kept") });
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList { QStringLiteral("dbase.fgb") });
    }

    void keyKindFollowsTheKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("kind");
        // The text expected in the meta table for each kind. It is part of the file format, so
        // changing it would affect files already written.
        QTest::addColumn<QString>("recorded");
        QTest::newRow("built-in default password")
            << "default" << int(KeyKind::DefaultPassword) << "default-password";
        QTest::newRow("own password") << "own" << int(KeyKind::Password) << "password";
        QTest::newRow("keyring key") << "keyring" << int(KeyKind::Keyring) << "keyring";
    }

    void keyKindFollowsTheKey()
    {
        QFETCH(QString, key);
        QFETCH(int, kind);
        QFETCH(QString, recorded);
        QVERIFY(LearnerStore::createIfMissing(m_path, keyNamed(key), kMainUrl, kQuick));
        QCOMPARE(metaKind(m_path), recorded);
        const Result<LearnerStore::SealInfo> info = LearnerStore::sealInfo(m_path);
        QVERIFY(info);
        // sealInfo() is given no key, so just the split between keyring and password is checked
        // here. The exact kind is compared below, through a store that has opened the file.
        QCOMPARE(info->kind == KeyKind::Keyring, kind == int(KeyKind::Keyring));
        QCOMPARE(info->keyringEntry, keyNamed(key).keyringEntry);

        LearnerStore store(m_path, keyNamed(key), kQuick);
        QCOMPARE(store.add(learner(QStringLiteral("Ann"), QStringLiteral("secret-1"))), StoreStatus::Ok);
        const Stored<KeyKind> opened = store.keyKind();
        QVERIFY(opened.ok());
        QCOMPARE(int(opened.value), kind);
        // A new store under the same key has to read the password from the file, independently of
        // the store that wrote it.
        QCOMPARE(LearnerStore(m_path, keyNamed(key), kQuick).find(QStringLiteral("Ann")).value.password,
            QStringLiteral("secret-1"));
    }

    // A file from before the kinds were recorded opens as it did, and the
    // default password is still told apart.
    void fileWithoutARecordedKindOpensAsBefore()
    {
        QVERIFY(create());
        QVERIFY(rawExec(m_path, "DELETE FROM meta WHERE key = 'keykind'"));
        // Without the row and without a key, a plain password is the answer. Once a store has
        // opened the file with the default password, keyKind() can still name the more exact kind.
        QCOMPARE(LearnerStore::sealInfo(m_path)->kind, KeyKind::Password);
        LearnerStore store(m_path, kPassword);
        QCOMPARE(store.keyKind().value, KeyKind::DefaultPassword);
    }

    void keyOfTheWrongKindIsRefused_data()
    {
        QTest::addColumn<QString>("sealedWith");
        QTest::addColumn<QString>("openedWith");
        // Each mismatch has its own message, so the user can tell a key of the wrong kind from a
        // wrong key of the right kind and from a keyring that gave no answer.
        QTest::addColumn<QString>("reason");
        QTest::newRow("keyring file, password") << "keyring"
                                                << "default"
                                                << "kept in the desktop keyring";
        QTest::newRow("password file, keyring key") << "own"
                                                    << "keyring"
                                                    << "sealed under a password";
        QTest::newRow("keyring file, another secret") << "keyring"
                                                      << "other keyring"
                                                      << "wrong key";
        QTest::newRow("keyring file, keyring silent") << "keyring"
                                                      << "silent"
                                                      << "did not answer";
    }

    void keyOfTheWrongKindIsRefused()
    {
        QFETCH(QString, sealedWith);
        QFETCH(QString, openedWith);
        QFETCH(QString, reason);
        QVERIFY(LearnerStore::createIfMissing(m_path, keyNamed(sealedWith), kMainUrl, kQuick));
        const QByteArray before = bytesOf(m_path);
        // A failed keyring lookup is still a key object: it names the entry the file was sealed
        // with and carries the failure text, which has to come out in lastError().
        const StoreKey key = openedWith == QLatin1String("silent")
            ? StoreKey::keyringFailed(
                QStringLiteral("dbase.fgb first"), QStringLiteral("the keyring did not answer"))
            : keyNamed(openedWith);
        LearnerStore store(m_path, key, kQuick);
        QVERIFY(!store.names().ok());
        QVERIFY2(store.lastError().contains(reason), qPrintable(store.lastError()));
        QCOMPARE(bytesOf(m_path), before);
    }

    void defaultPasswordIsLoggedOncePerStart()
    {
        QTemporaryDir logDir;
        AppLog::instance().openFile(logDir.path());
        const QString logPath = logDir.filePath(QStringLiteral("kovrel.log"));
        QVERIFY(create());
        // Lines logged before the file was opened (earlier tests) are in it too.
        const qsizetype earlier = QString::fromUtf8(bytesOf(logPath)).count(defaultPasswordWarning());
        {
            LearnerStore store(m_path, kPassword);
            QVERIFY(store.names().ok());
            QCOMPARE(store.add(learner(QStringLiteral("Ann"))), StoreStatus::Ok);
            QVERIFY(store.find(QStringLiteral("Ann")).ok());
        }
        // Three calls on one store add a single warning, not one for each call.
        QCOMPARE(QString::fromUtf8(bytesOf(logPath)).count(defaultPasswordWarning()), earlier + 1);

        // With the old file in place create() would leave it alone, and the store below would meet
        // a file still sealed under the default password.
        QFile::remove(m_path);
        QVERIFY(create(QStringLiteral("an own password")));
        QVERIFY(LearnerStore(m_path, QStringLiteral("an own password")).names().ok());
        QCOMPARE(QString::fromUtf8(bytesOf(logPath)).count(defaultPasswordWarning()), earlier + 1);
    }

    void rekeyReSealsEveryPassword_data()
    {
        // The pairs cover changes within a kind and from one kind to another, as the recorded kind
        // and keyring entry have to change together with the key.
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("default to own password") << "default"
                                                 << "own";
        QTest::newRow("default to keyring") << "default"
                                            << "keyring";
        QTest::newRow("own to another own") << "own"
                                            << "other own";
        QTest::newRow("keyring to another keyring") << "keyring"
                                                    << "other keyring";
        QTest::newRow("keyring to own password") << "keyring"
                                                 << "own";
    }

    void rekeyReSealsEveryPassword()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QVERIFY(LearnerStore::createIfMissing(m_path, keyNamed(from), kMainUrl, kQuick));
        // One plain name, one non-ASCII name with a blank, and one learner without a password,
        // whose empty value must also survive the re-sealing.
        const QStringList names { QStringLiteral("Ann"), QStringLiteral("张 三"),
            QStringLiteral("No password") };
        {
            LearnerStore store(m_path, keyNamed(from), kQuick);
            QCOMPARE(store.add(learner(names[0], QStringLiteral("ann-secret"))), StoreStatus::Ok);
            QCOMPARE(store.add(learner(names[1], QStringLiteral("密码-2"))), StoreStatus::Ok);
            QCOMPARE(store.add(learner(names[2], QString())), StoreStatus::Ok);
            QCOMPARE(store.rekey(keyNamed(to)), StoreStatus::Ok);
            // The store that re-sealed goes on under the new key.
            QCOMPARE(store.find(names[0]).value.password, QStringLiteral("ann-secret"));
            QCOMPARE(
                store.add(learner(QStringLiteral("After"), QStringLiteral("after-secret"))), StoreStatus::Ok);
        }
        // Opened from the file under the new key, this store must read rows sealed before the
        // change as well as "After", which was added following it.
        LearnerStore reopened(m_path, keyNamed(to), kQuick);
        QCOMPARE(reopened.find(names[0]).value.password, QStringLiteral("ann-secret"));
        QCOMPARE(reopened.find(names[1]).value.password, QStringLiteral("密码-2"));
        QCOMPARE(reopened.find(names[2]).value.password, QString());
        QCOMPARE(reopened.find(QStringLiteral("After")).value.password, QStringLiteral("after-secret"));
        QCOMPARE(reopened.keyKind().value, keyNamed(to).kind);
        QCOMPARE(metaKind(m_path), StoreKey::kindName(keyNamed(to).kind));
        // The recorded entry must be that of the new key, so a file that leaves the keyring no
        // longer points to its old entry.
        QCOMPARE(LearnerStore::sealInfo(m_path)->keyringEntry, keyNamed(to).keyringEntry);

        // The former key must be refused outright, otherwise the change of key would have had no
        // effect.
        LearnerStore old(m_path, keyNamed(from), kQuick);
        QVERIFY(!old.names().ok());
        QVERIFY(!bytesOf(m_path).contains("ann-secret"));
    }

    void rekeyUnderAWrongKeyWritesNothing()
    {
        QVERIFY(create());
        QCOMPARE(LearnerStore(m_path, kPassword).add(learner(QStringLiteral("Ann"))), StoreStatus::Ok);
        const QByteArray before = bytesOf(m_path);
        LearnerStore wrong(m_path, QStringLiteral("not the password"), kQuick);
        // The current key is checked before anything is written. Otherwise rows that cannot be
        // opened would be lost or sealed under a mixture of keys.
        QCOMPARE(wrong.rekey(keyNamed("own")), StoreStatus::Failed);
        QVERIFY2(wrong.lastError().contains(QStringLiteral("wrong database password")),
            qPrintable(wrong.lastError()));
        QCOMPARE(bytesOf(m_path), before);
    }

    // A row that cannot be written half-way through leaves every row, and the
    // key check, as they were.
    void rekeyFailingMidwayWritesNothing_data()
    {
        // Each fault is a trigger that makes one write fail during rekey(). RAISE(ABORT) undoes
        // just the statement that hit it and leaves the transaction open, so rows re-sealed
        // earlier go back only if the store rolls back. Refusing number 3 of three learners, or
        // the insert into meta, tests this after other rows may already have changed.
        QTest::addColumn<QByteArray>("fault");
        QTest::newRow("second row refused")
            << QByteArray("CREATE TRIGGER refuse_second BEFORE UPDATE OF 学员密码 ON xy WHEN OLD.编号 = 2 "
                          "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;");
        QTest::newRow("last row refused")
            << QByteArray("CREATE TRIGGER refuse_last BEFORE UPDATE OF 学员密码 ON xy WHEN OLD.编号 = 3 "
                          "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;");
        QTest::newRow("new key check refused")
            << QByteArray("CREATE TRIGGER refuse_meta BEFORE INSERT ON meta "
                          "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;");
    }

    void rekeyFailingMidwayWritesNothing()
    {
        QFETCH(QByteArray, fault);
        QVERIFY(create());
        {
            LearnerStore store(m_path, kPassword);
            // Each password contains its learner's name, so a value that ended up in the wrong row
            // would be recognised.
            for (const char* name : { "A", "B", "C" })
                QCOMPARE(store.add(learner(QLatin1String(name), QLatin1String(name) + QStringLiteral("-pw"))),
                    StoreStatus::Ok);
        }
        // A trigger is stored in the database file, so it also fires for the connection the store
        // opens later.
        QVERIFY(rawExec(m_path, fault));
        // Taken after the trigger is added, since adding it changes the file as well.
        const QByteArray before = bytesOf(m_path);

        LearnerStore store(m_path, kPassword, kQuick);
        QCOMPARE(store.rekey(keyNamed("own")), StoreStatus::Failed);
        QVERIFY2(
            store.lastError().contains(QStringLiteral("refused by the test")), qPrintable(store.lastError()));
        QCOMPARE(bytesOf(m_path), before);
        // The store keeps working under the key it had.
        QCOMPARE(store.find(QStringLiteral("B")).value.password, QStringLiteral("B-pw"));
        QCOMPARE(
            LearnerStore(m_path, kPassword).find(QStringLiteral("C")).value.password, QStringLiteral("C-pw"));
        // The new key must not open the file, which shows that the key check was not replaced
        // either.
        QVERIFY(!LearnerStore(m_path, keyNamed("own"), kQuick).names().ok());
    }

private:
    // Puts a file of the given kind at m_path, where init() has left none. The kinds are the ones
    // listed in the data table of unusableFilesAreRefusedAndLeftAlone().
    void makeUnusableFile(const QString& kind)
    {
        if (kind == QLatin1String("wrong password")) {
            QVERIFY(create(QStringLiteral("some other password")));
        } else if (kind == QLatin1String("random")) {
            QByteArray noise(8192, '\0');
            // fillRange() counts in 32-bit words, so 8192 bytes are 2048 of them.
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
            QFile f(m_path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(noise);
        } else if (kind == QLatin1String("foreign")) {
            // Has a table called xy, as a learner database does, but no meta table, so a matching
            // table name must not be enough to be accepted.
            QVERIFY(rawExec(m_path, "CREATE TABLE xy (a TEXT); INSERT INTO xy VALUES ('theirs');"));
        } else if (kind == QLatin1String("empty")) {
            // Opening for writing and closing at the end of the scope leaves a file of zero bytes.
            QFile f(m_path);
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else if (kind == QLatin1String("short")) {
            QVERIFY(create());
            {
                LearnerStore store(m_path, kPassword);
                for (const char* name : { "A", "B", "C" })
                    QCOMPARE(store.add(learner(QLatin1String(name))), StoreStatus::Ok);
            }
            // The store above is closed by now. An SQLite file is a whole number of pages, so
            // cutting one byte leaves the last page incomplete while all before it stays intact.
            QFile f(m_path);
            QVERIFY(f.resize(f.size() - 1));
        } else if (kind == QLatin1String("damaged")) {
            QVERIFY(create());
            // The first 100 bytes are the SQLite file header. They stay, so the file still passes
            // as SQLite and is refused as damaged rather than as something else. Behind them each
            // byte is replaced by a pattern based on its position: at 100 (0x64) it becomes 0xA5 ^
            // 0x64 = 0xC1.
            QByteArray bytes = bytesOf(m_path);
            // Keep the header, wreck the pages behind it.
            for (qsizetype i = 100; i < bytes.size(); ++i)
                bytes[i] = char(0xA5 ^ (i & 0xff));
            QFile f(m_path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
    }
};

// The guiless variant runs without a display. The moc file is included below because the Q_OBJECT
// class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestLearnerStore)
#include "tst_learnerstore.moc"
