/*
 * Runs the program as a child process on a learner database in a temporary directory, then opens
 * the resulting file in this process through LearnerStore to see which key fits it. A test steers
 * the child through four things: its words, its input, a database password and a session bus
 * address, the last two passed in the environment. init() gives each test function and data row a
 * new directory, so a test that needs an existing database calls seedStore() first. The session
 * bus in m_bus is shared and must stay without a Secret Service; tests that need one start a bus
 * of their own.
 */
#include "core/Settings.h"
#include "store/LearnerStore.h"
#include "support/PrivateBus.h"
#include "support/ProgramRun.h"
#include "support/TestFiles.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using TestFiles::bytesOf;

namespace {

// Taken from Settings and not spelt out, so the tests follow the program when the built-in
// password changes.
const QString kDefault = Settings::builtInStorePassword();
const QByteArray kLearnerSecret = QByteArrayLiteral("Learner-Secret-9q");
const QByteArray kNewPassword = QByteArrayLiteral("New-Db-Password-4z");

using Run = ProgramStreams;

// Owns the Secret Service's name and never answers a call: a keyring daemon
// stuck on an unlock prompt nobody sees.
class SilentSecretService : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    // Returning true tells Qt that the call is dealt with, so Qt sends no error reply of its own.
    // As nothing is sent here either, the caller waits until its own time-out; returning false
    // would give it an error at once.
    bool handleMessage(const QDBusMessage&, const QDBusConnection&) override { return true; }
};

} // namespace

// `kovrel store rekey`, and which key a new learner database gets when no
// Secret Service answers.
class TestStoreCli : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Set anew by init() together with m_store; both lie inside m_dir and vanish with it.
    QString m_data;
    QString m_store;
    PrivateBus m_bus; // a private session bus with no Secret Service on it
    // Handed to kovrel() as the bus; an empty address there means that no bus can be reached.
    QByteArray m_busAddress;

    // Words that go in front of each command. The configuration path names a file that no test
    // creates, so the settings of the machine's user do not leak into a run.
    QStringList common() const
    {
        return { QStringLiteral("--data-dir"), m_data, QStringLiteral("--config"),
            m_dir->filePath("none.ini") };
    }

    // Starts the program, waits for its end and returns its streams and exit code. The database
    // password travels in the environment and not in the arguments; input carries what a command
    // asks for, such as a new password ended by a newline.
    Run kovrel(const QStringList& args, const QByteArray& input = {}, const QByteArray& dbPassword = {},
        const QByteArray& bus = {})
    {
        // The bus variable is set in both cases. Were it left out, the D-Bus library could find
        // the user's own session bus, while a socket path that was never created simply fails to
        // connect.
        QProcessEnvironment env = environmentWithStorePassword(dbPassword);
        // Without a bus of the test's own, no keyring of the machine is reached.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
            bus.isEmpty() ? QStringLiteral("unix:path=") + m_dir->filePath(QStringLiteral("no-bus"))
                          : QString::fromUtf8(bus));
        return finishProgram(startProgram(args, input, env, this));
    }

    // Makes a database under the default password holding one learner, Ann, whose password is
    // kLearnerSecret. Tests later read that secret back to see that the contents survived.
    void seedStore()
    {
        QVERIFY(LearnerStore::createIfMissing(m_store, kDefault,
            QStringLiteral("http://p/portal/index.action"), LearnerStore::KdfStrength::Minimum));
        // The store is local, so it is gone before the child process opens the same file.
        LearnerStore store(m_store, kDefault);
        Learner ann;
        ann.name = QStringLiteral("Ann");
        ann.url = ann.account = QStringLiteral("x");
        ann.password = QString::fromUtf8(kLearnerSecret);
        QCOMPARE(store.add(ann), StoreStatus::Ok);
    }

    // Searches both streams for both secrets. The built-in default password is not among them, so
    // its appearance would go unnoticed here.
    static bool noSecretIn(const Run& r)
    {
        for (const QByteArray& secret : { kLearnerSecret, kNewPassword })
            if (r.out.contains(QString::fromUtf8(secret)) || r.err.contains(QString::fromUtf8(secret)))
                return false;
        return true;
    }

private slots:
    // One bus serves the whole class. If it does not start, the failed check makes Qt Test skip
    // the test functions.
    void initTestCase()
    {
        QVERIFY2(m_bus.start(), "dbus-daemon (package dbus-daemon) is needed");
        m_busAddress = m_bus.address;
    }

    void cleanupTestCase() { }

    // Assigning the new directory deletes the previous one, so no database or log carries over.
    // The data directory is created but left empty, which rekeyWithoutADatabaseCreatesNone()
    // relies on.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_data = m_dir->filePath(QStringLiteral("data"));
        m_store = m_data + QStringLiteral("/dbase.fgb");
        QDir().mkpath(m_data);
    }

    void rekeyToANewPassword()
    {
        seedStore();
        // No database password is given, so the program has to open the seeded file with its
        // default. The newline only ends the line: the file is opened below with the password
        // without it.
        const Run r = kovrel(common() + QStringList { "store", "rekey" }, kNewPassword + "\n");
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        // After a rekey the user must supply the new password from now on, so the output has to
        // name both places that can hold it.
        QVERIFY2(r.out.contains(QStringLiteral("store/password"))
                && r.out.contains(QStringLiteral("KOVREL_DB_PASSWORD")),
            qPrintable(r.out));
        QVERIFY(noSecretIn(r));

        // Finding Ann is not enough; her decrypted password shows that the stored secrets are
        // readable under the new key too.
        const Stored<Learner> ann
            = LearnerStore(m_store, QString::fromUtf8(kNewPassword)).find(QStringLiteral("Ann"));
        QVERIFY(ann.ok());
        QCOMPARE(ann.value.password, QString::fromUtf8(kLearnerSecret));
        // A wrong password does not show at construction but at the first read, here names(), with
        // the reason in lastError().
        LearnerStore old(m_store, kDefault);
        QVERIFY(!old.names().ok());
        QVERIFY(old.lastError().contains(QStringLiteral("wrong database password")));

        // The learners commands open it once they are given the new password.
        QCOMPARE(kovrel(common() + QStringList { "learners", "list" }, {}, kNewPassword).out,
            QStringLiteral("Ann\n"));
        // The same command without the new password must fail, as the default no longer fits.
        QCOMPARE(kovrel(common() + QStringList { "learners", "list" }).exitCode, 2);
    }

    // Each row breaks one thing. The reason is a fragment looked for in the error stream, so a row
    // cannot pass by being refused for another cause.
    void refusalsWriteNothing_data()
    {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("dbPassword");
        QTest::addColumn<QString>("reason");
        const QStringList rekey { "store", "rekey" };
        QTest::newRow("wrong current password")
            << rekey << kNewPassword + "\n"
            << QByteArray("not the password") << "wrong database password";
        // A lone newline is a line with nothing on it, thus an empty password.
        QTest::newRow("empty new password") << rekey << QByteArray("\n") << QByteArray() << "is empty";
        QTest::newRow("new password is the default") << rekey << kDefault.toUtf8() + "\n"
                                                     << QByteArray() << "built-in default";
        // The bytes 0xff and 0xfe cannot occur in UTF-8 at all.
        QTest::newRow("new password not UTF-8")
            << rekey << QByteArray("\xff\xfe\n") << QByteArray() << "UTF-8";
        // refusalsWriteNothing() passes no bus, so kovrel() points the program at a socket that
        // does not exist and no keyring can take the key.
        QTest::newRow("no keyring to take the key")
            << QStringList { "store", "rekey", "--keyring" } << QByteArray() << QByteArray()
            << "keyring did not take the new key";
        QTest::newRow("no verb") << QStringList { "store" } << QByteArray() << QByteArray() << "say rekey";
        QTest::newRow("unknown verb")
            << QStringList { "store", "frob" } << QByteArray() << QByteArray() << "unknown command";
        QTest::newRow("extra word") << QStringList { "store", "rekey", "now" } << QByteArray() << QByteArray()
                                    << "no other words";
    }

    void refusalsWriteNothing()
    {
        QFETCH(QStringList, words);
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, dbPassword);
        QFETCH(QString, reason);
        seedStore();
        // The raw bytes are kept, not the contents: a file sealed again under the same password
        // would read the same yet differ here.
        const QByteArray before = bytesOf(m_store);
        const Run r = kovrel(common() + words, input, dbPassword);
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains(reason), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
        QVERIFY(noSecretIn(r));
        // Compared before the file is opened below, so that nothing this process does to it can
        // blur the result.
        QCOMPARE(bytesOf(m_store), before);
        QVERIFY(LearnerStore(m_store, kDefault).find(QStringLiteral("Ann")).ok());
    }

    void rekeyWithoutADatabaseCreatesNone()
    {
        const Run r = kovrel(common() + QStringList { "store", "rekey" }, kNewPassword + "\n");
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains(QStringLiteral("no learner database")), qPrintable(r.err));
        // Hidden files count as well, so the refused command may not leave even a log or a
        // temporary file behind.
        QVERIFY(QDir(m_data).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    }

    // On a session bus where no Secret Service answers, a new file is sealed
    // under the default password as before, the log says why, and the start goes on.
    void withoutASecretServiceTheDefaultPasswordIsUsed_data()
    {
        // Two ways to have no keyring: a bus that works but has no owner for the name, and a bus
        // that cannot be connected to.
        QTest::addColumn<bool>("privateBus");
        QTest::newRow("session bus, no Secret Service") << true;
        QTest::newRow("no session bus") << false;
    }

    void withoutASecretServiceTheDefaultPasswordIsUsed()
    {
        QFETCH(bool, privateBus);
        // init() left no database, so adding a learner is what creates it; the input line is Ann's
        // password.
        const Run r = kovrel(
            common() + QStringList { "learners", "add", "Ann", "--url", "http://p/", "--account", "a" },
            kLearnerSecret + "\n", {}, privateBus ? m_busAddress : QByteArray());
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        // The file's own seal information is read without a password and can only tell that some
        // password was used. That it was the default shows in keyKind() once the store is opened
        // with it.
        const Result<LearnerStore::SealInfo> info = LearnerStore::sealInfo(m_store);
        QVERIFY(info);
        QCOMPARE(info->kind, KeyKind::Password);
        LearnerStore store(m_store, kDefault);
        QCOMPARE(store.keyKind().value, KeyKind::DefaultPassword);
        QCOMPARE(store.find(QStringLiteral("Ann")).value.password, QString::fromUtf8(kLearnerSecret));
        const QString log = QString::fromUtf8(bytesOf(m_data + QStringLiteral("/kovrel.log")));
        QVERIFY2(log.contains(QStringLiteral("no desktop keyring took a key")), qPrintable(log));
        // Exactly one warning: none would hide the weak key, and more would mean it is repeated
        // within one start.
        QCOMPARE(log.count(defaultPasswordWarning()), 1);
    }

    // A chosen password wins over the keyring and is not warned of.
    void chosenPasswordSealsANewFile()
    {
        // Listing creates the file too. The bus is reachable but has no Secret Service, so an
        // attempt at the keyring would fail and leave its line in the log, which is checked below.
        const Run r = kovrel(common() + QStringList { "learners", "list" }, {}, kNewPassword, m_busAddress);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        LearnerStore store(m_store, QString::fromUtf8(kNewPassword));
        QCOMPARE(store.keyKind().value, KeyKind::Password);
        const QString log = QString::fromUtf8(bytesOf(m_data + QStringLiteral("/kovrel.log")));
        QVERIFY(!log.contains(QStringLiteral("no desktop keyring")));
        QVERIFY(!log.contains(defaultPasswordWarning()));
    }

    // A keyring that takes a call and never answers costs the start its
    // time-out, then the default password is used as without one.
    void aKeyringThatNeverAnswersDoesNotHoldTheStart()
    {
        // A bus of its own, because the name claimed here must not appear on m_bus.
        PrivateBus bus;
        QVERIFY(bus.start());
        QDBusConnection connection
            = QDBusConnection::connectToBus(QString::fromUtf8(bus.address), QStringLiteral("silent-keyring"));
        QVERIFY(connection.isConnected());
        SilentSecretService silent;
        // SubPath routes calls for paths below the root to the silent object as well. It is
        // registered before the name, so whoever sees the name already meets the silence.
        QVERIFY(connection.registerVirtualObject(QStringLiteral("/"), &silent, QDBusConnection::SubPath));
        QVERIFY(connection.registerService(QStringLiteral("org.freedesktop.secrets")));

        const Run r = kovrel(
            common() + QStringList { "learners", "add", "Ann", "--url", "http://p/", "--account", "a" },
            kLearnerSecret + "\n", {}, bus.address);
        // Dropped before the checks, since a failed one returns at once and the named connection
        // would outlive this test.
        QDBusConnection::disconnectFromBus(QStringLiteral("silent-keyring"));
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        LearnerStore store(m_store, kDefault);
        QCOMPARE(store.keyKind().value, KeyKind::DefaultPassword);
        QCOMPARE(store.find(QStringLiteral("Ann")).value.password, QString::fromUtf8(kLearnerSecret));
        const QString log = QString::fromUtf8(bytesOf(m_data + QStringLiteral("/kovrel.log")));
        QVERIFY2(log.contains(QStringLiteral("no desktop keyring took a key")), qPrintable(log));
        // Tells the time-out apart from a bus without the service, where the first message alone
        // would do.
        QVERIFY2(log.contains(QStringLiteral("did not answer within")), qPrintable(log));
    }

    // With a real Secret Service (gnome-keyring, unlocked with a test
    // password): a new file is sealed under a keyring key, and rekey moves it
    // to a password and back.
    void realSecretServiceKeepsTheKey()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty())
            QSKIP("gnome-keyring-daemon (package gnome-keyring) is not installed");
        PrivateBus bus;
        QVERIFY(bus.start());
        // Declared before the process, so it is removed after the daemon is gone. The daemon's
        // files go here and not into the user's own keyring.
        QTemporaryDir home;
        QDir().mkpath(home.filePath(QStringLiteral("run")));
        // The XDG rules want the runtime directory open to its owner alone, mode 0700.
        QFile::setPermissions(home.filePath(QStringLiteral("run")),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcess keyring;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(bus.address));
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
        keyring.setProcessEnvironment(env);
        // In the foreground the daemon stays a direct child, so terminate() reaches it. With
        // --unlock it takes the keyring's password from its standard input.
        keyring.start(QStringLiteral("gnome-keyring-daemon"),
            { QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                QStringLiteral("--components=secrets") });
        QVERIFY(keyring.waitForStarted(10000));
        keyring.write("kovrel-test\n");
        // The end of input tells the daemon that the password is complete.
        keyring.closeWriteChannel();
        QDBusConnection connection
            = QDBusConnection::connectToBus(QString::fromUtf8(bus.address), QStringLiteral("keyring-watch"));
        // A started process is not yet a ready one. Without this wait the first run could find no
        // Secret Service and seal the file under the default password.
        QTRY_VERIFY_WITH_TIMEOUT(
            connection.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")), 30000);
        QDBusConnection::disconnectFromBus(QStringLiteral("keyring-watch"));

        const QStringList list = common() + QStringList { "learners", "list" };
        Run r = kovrel(
            common() + QStringList { "learners", "add", "Ann", "--url", "http://p/", "--account", "a" },
            kLearnerSecret + "\n", {}, bus.address);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(LearnerStore::sealInfo(m_store)->kind, KeyKind::Keyring);
        QVERIFY(!LearnerStore(m_store, kDefault).names().ok());
        QCOMPARE(kovrel(list, {}, {}, bus.address).out, QStringLiteral("Ann\n"));
        // Without the keyring the file stays shut, whatever the password.
        r = kovrel(list);
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains(QStringLiteral("desktop keyring")), qPrintable(r.err));

        // The bus is still needed, because the current key has to come out of the keyring before
        // the file can move to the password.
        r = kovrel(common() + QStringList { "store", "rekey" }, kNewPassword + "\n", {}, bus.address);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(
            LearnerStore(m_store, QString::fromUtf8(kNewPassword)).find(QStringLiteral("Ann")).value.password,
            QString::fromUtf8(kLearnerSecret));

        // The way back: the current password comes from the environment, and no input is given
        // since the new key is not typed.
        r = kovrel(common() + QStringList { "store", "rekey", "--keyring" }, {}, kNewPassword, bus.address);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(LearnerStore::sealInfo(m_store)->kind, KeyKind::Keyring);
        // No password is passed, so the listing works only if the key came from the keyring.
        QCOMPARE(kovrel(list, {}, {}, bus.address).out, QStringLiteral("Ann\n"));
        QVERIFY(noSecretIn(r));

        // Ended before its bus and home directory are destroyed. After an earlier failed check the
        // QProcess destructor kills it instead.
        keyring.terminate();
        keyring.waitForFinished(5000);
    }
};

QTEST_GUILESS_MAIN(TestStoreCli)
#include "tst_storecli.moc"
