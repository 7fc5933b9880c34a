#include "store/LearnerStore.h"
#include "support/TempStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>
#include <sys/stat.h>

namespace {

const QString kPassword = QStringLiteral("KTV#(^((*(#");
const QString kMainUrl = QStringLiteral("http://portal.test/portal/index.action");

Learner learner(const QString& name, const QString& password = QStringLiteral("pw-1"))
{
    return TempStore::learner(name, password);
}

bool rawExec(const QString& path, const QByteArray& sql)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(
        QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    const bool ok = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The home page into `url` when it can be read; `url` stays as it was otherwise.
bool readHome(LearnerStore&& store, QString& url)
{
    const Stored<QString> home = store.readHomePage();
    if (home.ok())
        url = home.value;
    return home.ok();
}

bool readHome(LearnerStore& store, QString& url)
{
    return readHome(std::move(store), url);
}

template <typename Store> bool saveHome(Store&& store, const QString& url)
{
    return store.saveHomePage(url) == StoreStatus::Ok;
}

QStringList addedOrder(LearnerStore& store)
{
    const Stored<QStringList> names = store.names();
    return names.ok() ? names.value : QStringList { QStringLiteral("<failed>") };
}

} // namespace

class TestLearnerStore : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_path;

    bool create(const QString& password = kPassword)
    {
        return LearnerStore::createIfMissing(
            m_path, password, kMainUrl, LearnerStore::KdfStrength::Minimum, nullptr);
    }

private slots:
    void init()
    {
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
        m_path = m_dir.filePath(QStringLiteral("dbase.fgb"));
    }

    void freshFileHasTemplateContent()
    {
        QVERIFY(create());
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(m_path).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0600);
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
        const QString next = QStringLiteral("http://portal.test/portal/other.action?a='1\"");
        QVERIFY(saveHome(LearnerStore(m_path, kPassword), next));
        QString url;
        QVERIFY(readHome(LearnerStore(m_path, kPassword), url));
        QCOMPARE(url, next);
    }

    void shortSettingsTableUsesLastRow_data()
    {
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
        QVERIFY(rawExec(m_path,
            QByteArray("DELETE FROM sysset WHERE rowid > ") + QByteArray::number(rows)
                + "; UPDATE sysset SET value5 = 'row ' || rowid;"));
        LearnerStore store(m_path, kPassword);
        QString url;
        QVERIFY(readHome(store, url));
        QCOMPARE(url, QStringLiteral("row %1").arg(usedRow));
        QVERIFY(saveHome(store, QStringLiteral("saved")));
        QVERIFY(readHome(store, url));
        QCOMPARE(url, QStringLiteral("saved"));
    }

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
        for (const char* name : { "B", "A", "C" })
            QCOMPARE(store.add(learner(QString::fromLatin1(name))), StoreStatus::Ok);
        QCOMPARE(addedOrder(store), (QStringList { "B", "A", "C" }));
        QCOMPARE(store.remove(QStringLiteral("A")), StoreStatus::Ok);
        QCOMPARE(store.add(learner(QStringLiteral("D"))), StoreStatus::Ok);
        QCOMPARE(addedOrder(store), (QStringList { "B", "C", "D" }));
        const Stored<QStringList> stored = store.names();
        QCOMPARE(stored.status, StoreStatus::Ok);
        QCOMPARE(stored.value, (QStringList { "B", "C", "D" }));
        QCOMPARE(store.remove(QStringLiteral("A")), StoreStatus::NotFound);
    }

    void awkwardNamesBehaveLikeAnyOther_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("double quote") << QStringLiteral("张\"三");
        QTest::newRow("apostrophe") << QStringLiteral("O'Brien");
        QTest::newRow("sql text") << QStringLiteral("x' OR '1'='1");
        QTest::newRow("both quotes and blanks") << QStringLiteral("a \"b\" 'c'");
    }

    void awkwardNamesBehaveLikeAnyOther()
    {
        QFETCH(QString, name);
        QVERIFY(create());
        LearnerStore store(m_path, kPassword);
        QCOMPARE(store.add(learner(QStringLiteral("other"))), StoreStatus::Ok);
        QCOMPARE(store.add(learner(name, QStringLiteral("p'\"w"))), StoreStatus::Ok);
        const Stored<bool> found = store.exists(name);
        QCOMPARE(found.status, StoreStatus::Ok);
        QVERIFY(found.value);

        Stored<Learner> row = store.find(name);
        QCOMPARE(row.status, StoreStatus::Ok);
        QCOMPARE(row.value.password, QStringLiteral("p'\"w"));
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
        QCOMPARE(store.update(QStringLiteral("B"), renamed), StoreStatus::Duplicate);
        const Stored<Learner> b = store.find(QStringLiteral("B"));
        QCOMPARE(b.status, StoreStatus::Ok);
        QCOMPARE(b.value.password, QStringLiteral("b"));
        QCOMPARE(addedOrder(store), (QStringList { "A", "B" }));
        QCOMPARE(store.update(QStringLiteral("nobody"), renamed), StoreStatus::NotFound);
        // The store stays usable after a refused write.
        QCOMPARE(store.add(learner(QStringLiteral("C"))), StoreStatus::Ok);
    }

    void fieldLengthsAreEnforced_data()
    {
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
        const QString text(length, QChar(0x5B66)); // a CJK character counts as one
        QString* fields[] = { &l.name, &l.url, &l.account, &l.password };
        *fields[field] = text;
        QCOMPARE(store.add(l), accepted ? StoreStatus::Ok : StoreStatus::Failed);
        QCOMPARE(addedOrder(store).size(), accepted ? 1 : 0);
    }

    void minutesMustBeAWholeNumber_data()
    {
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
        QVERIFY(rawExec(m_path, "UPDATE xy SET 每科学习时间 = " + stored));
        const Stored<Learner> row = store.find(QStringLiteral("A"));
        QCOMPARE(row.status, readable ? StoreStatus::Ok : StoreStatus::Failed);
        if (readable)
            QCOMPARE(row.value.minutes, 600);
    }

    void passwordsAreNotStoredInTheClear()
    {
        QVERIFY(create());
        const QString secret = QStringLiteral("Zq9-unmistakable-秘密");
        {
            LearnerStore store(m_path, kPassword);
            QCOMPARE(store.add(learner(QStringLiteral("A"), secret)), StoreStatus::Ok);
            Learner a = learner(QStringLiteral("A2"), secret);
            QCOMPARE(store.update(QStringLiteral("A"), a), StoreStatus::Ok);
            const Stored<Learner> back = store.find(QStringLiteral("A2"));
            QCOMPARE(back.status, StoreStatus::Ok);
            QCOMPARE(back.value.password, secret);
        }
        const QByteArray bytes = bytesOf(m_path);
        QVERIFY(!bytes.isEmpty());
        QVERIFY(!bytes.contains(secret.toUtf8()));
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
        QVERIFY(rawExec(m_path,
            "UPDATE xy SET 学员密码 = (SELECT 学员密码 FROM xy WHERE 学员姓名 = 'A') "
            "WHERE 学员姓名 = 'B'"));
        QCOMPARE(store.find(QStringLiteral("B")).status, StoreStatus::Failed);
        QCOMPARE(store.find(QStringLiteral("A")).status, StoreStatus::Ok);
    }

    void unusableFilesAreRefusedAndLeftAlone_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("wrong password")
            << QStringLiteral("wrong password") << QStringLiteral("wrong database password");
        QTest::newRow("random bytes") << QStringLiteral("random") << QStringLiteral("not an SQLite database");
        QTest::newRow("foreign SQLite")
            << QStringLiteral("foreign") << QStringLiteral("not a kovrel learner database");
        QTest::newRow("empty file") << QStringLiteral("empty")
                                    << QStringLiteral("not a kovrel learner database");
        QTest::newRow("damaged") << QStringLiteral("damaged") << QStringLiteral("damaged");
        QTest::newRow("one byte short") << QStringLiteral("short") << QStringLiteral("damaged");
    }

    void unusableFilesAreRefusedAndLeftAlone()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        makeUnusableFile(kind);
        const QByteArray before = bytesOf(m_path);
        const QStringList filesBefore = QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden);

        LearnerStore store(m_path, kPassword, LearnerStore::KdfStrength::Minimum);
        QString url = QStringLiteral("unchanged");
        QVERIFY(!readHome(store, url));
        QCOMPARE(url, QStringLiteral("unchanged"));
        QVERIFY2(store.lastError().contains(reason), qPrintable(store.lastError()));
        QVERIFY(!saveHome(store, QStringLiteral("http://x/")));
        QCOMPARE(store.add(learner(QStringLiteral("A"))), StoreStatus::Failed);
        QCOMPARE(store.names().status, StoreStatus::Failed);
        // Start-up sees the file as present and leaves it alone.
        QVERIFY(LearnerStore::createIfMissing(
            m_path, kPassword, kMainUrl, LearnerStore::KdfStrength::Minimum, nullptr));

        QCOMPARE(bytesOf(m_path), before);
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), filesBefore);
    }

    void missingFileIsNotCreatedAndRetriedLater()
    {
        LearnerStore store(m_path, kPassword);
        QString url;
        QVERIFY(!readHome(store, url));
        QVERIFY(url.isEmpty());
        QVERIFY(store.lastError().contains(QStringLiteral("missing")));
        QCOMPARE(store.add(learner(QStringLiteral("A"))), StoreStatus::Failed);
        QVERIFY(!QFile::exists(m_path));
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
        QString error;
        QVERIFY(!LearnerStore::createIfMissing(
            path, kPassword, kMainUrl, LearnerStore::KdfStrength::Minimum, &error));
        QVERIFY(!error.isEmpty());
        LearnerStore store(path, kPassword);
        QString url;
        QVERIFY(!readHome(store, url));
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList { QStringLiteral("plain-file") });
    }

    // A build killed half-way leaves its temporary file; the next start clears
    // it once it is surely nobody's, and nothing else.
    void staleTemporaryFilesAreCleared_data()
    {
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
            QVERIFY(f.flush());
            QVERIFY(f.setFileTime(
                QDateTime::currentDateTimeUtc().addSecs(-ageSeconds), QFileDevice::FileModificationTime));
        }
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
        QVERIFY(create(QStringLiteral("another password")));
        QCOMPARE(bytesOf(m_path), before);
        LearnerStore store(m_path, kPassword);
        QCOMPARE(addedOrder(store), QStringList { QStringLiteral("kept") });
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList { QStringLiteral("dbase.fgb") });
    }

private:
    void makeUnusableFile(const QString& kind)
    {
        if (kind == QLatin1String("wrong password")) {
            QVERIFY(create(QStringLiteral("some other password")));
        } else if (kind == QLatin1String("random")) {
            QByteArray noise(8192, '\0');
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
            QFile f(m_path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(noise);
        } else if (kind == QLatin1String("foreign")) {
            QVERIFY(rawExec(m_path, "CREATE TABLE xy (a TEXT); INSERT INTO xy VALUES ('theirs');"));
        } else if (kind == QLatin1String("empty")) {
            QFile f(m_path);
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else if (kind == QLatin1String("short")) {
            QVERIFY(create());
            {
                LearnerStore store(m_path, kPassword);
                for (const char* name : { "A", "B", "C" })
                    QCOMPARE(store.add(learner(QLatin1String(name))), StoreStatus::Ok);
            }
            QFile f(m_path);
            QVERIFY(f.resize(f.size() - 1));
        } else if (kind == QLatin1String("damaged")) {
            QVERIFY(create());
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

QTEST_GUILESS_MAIN(TestLearnerStore)
#include "tst_learnerstore.moc"
