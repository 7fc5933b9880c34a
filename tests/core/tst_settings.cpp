/*
 * Checks how Settings::load() reads the INI file and what it does when the file or a value is no
 * good. A missing file gives the defaults, a bad value falls back to its default with a log line
 * and an entry in fallbacks, and a file that exists but cannot be read is an error. Most tests
 * write kovrel.ini into a shared temporary directory, load it and compare fields. The log goes to
 * the same directory, so that the tests can look for what was, or was not, written there.
 */
#include "core/AppLog.h"
#include "core/Settings.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

class TestSettings : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString ini() const { return m_dir.filePath(QStringLiteral("kovrel.ini")); }

    // Replaces the whole file, so no key of an earlier row is left over.
    void write(const QByteArray& text)
    {
        QFile f(ini());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

    QString log() const { return TestFiles::logOf(m_dir.path()); }

private slots:
    void initTestCase()
    {
        // The variable overrides the password in the file, so one set in the caller's environment
        // would upset the comparisons below.
        qunsetenv("KOVREL_DB_PASSWORD");
        AppLog::instance().openFile(m_dir.path());
    }

    void missingFileGivesDefaults()
    {
        // An absent file still gives a value, unlike the unusable files further down.
        const Settings s = Settings::load(m_dir.filePath(QStringLiteral("absent.ini"))).value();
        QCOMPARE(s.portalHost, QStringLiteral("portal.veltrano.example"));
        QCOMPARE(s.storePassword, QStringLiteral("KTV#(^((*(#"));
        QCOMPARE(s.captionSuffix, QStringLiteral("kovrel"));
        QCOMPARE(s.timeScale, 1.0);
        QVERIFY(!s.quickSwitch);
        QVERIFY(!s.muteMedia.has_value()); // headless or not decides
        QVERIFY(s.updateHost.isEmpty());
        QCOMPARE(s.portalIndexUrl(), QStringLiteral("http://portal.veltrano.example/portal/index.action"));
    }

    void garbageFallsBackWithALogLine_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("key");
        // Each row spoils one key only, which is why the test can ask for exactly one fallback.
        QTest::newRow("host with a path") << QByteArray("[portal]\nhost=evil.example/x\n") << "portal/host";
        QTest::newRow("host with blanks") << QByteArray("[portal]\nhost=a b\n") << "portal/host";
        QTest::newRow("scale not a number") << QByteArray("[clock]\ntimeScale=fast\n") << "clock/timeScale";
        QTest::newRow("scale negative") << QByteArray("[clock]\ntimeScale=-2\n") << "clock/timeScale";
        QTest::newRow("update host garbage") << QByteArray("[update]\nhost=http://x/y\n") << "update/host";
        QTest::newRow("empty store password") << QByteArray("[store]\npassword=\n") << "store/password";
        QTest::newRow("quick switch neither on nor off")
            << QByteArray("[study]\nquickSwitch=soon\n") << "study/quickSwitch";
        QTest::newRow("notice switch neither on nor off")
            << QByteArray("[notify]\nrunEnded=maybe\n") << "notify/runEnded";
        QTest::newRow("mute neither on nor off") << QByteArray("[player]\nmute=quiet\n") << "player/mute";
        QTest::newRow("answering neither on nor off")
            << QByteArray("[player]\nanswerQuestions=sometimes\n") << "player/answerQuestions";
        // The quotes make this one string, " , "; split at the comma it leaves two blank texts,
        // and so nothing to use.
        QTest::newRow("answer texts all blank")
            << QByteArray("[player]\npresenceButtons=\" , \"\n") << "player/presenceButtons";
        QTest::newRow("portal-away minutes zero")
            << QByteArray("[notify]\nportalAwayMinutes=0\n") << "notify/portalAwayMinutes";
        QTest::newRow("panel place of one number")
            << QByteArray("[ui]\npanelPosition=40\n") << "ui/panelPosition";
        QTest::newRow("panel place not numbers")
            << QByteArray("[ui]\npanelPosition=left, top\n") << "ui/panelPosition";
        QTest::newRow("panel place off any screen")
            << QByteArray("[ui]\npanelPosition=\"9999999,0\"\n") << "ui/panelPosition";
    }

    void garbageFallsBackWithALogLine()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, key);
        write(text);
        // Only what is logged from here on counts. Two rows share portal/host, so the second would
        // otherwise pass on the line of the first.
        const qsizetype logBefore = log().size();
        const Settings s = Settings::load(ini()).value();
        // The whole set is compared with a default Settings, so a bad value must not disturb the
        // other keys either.
        const Settings defaults;
        QCOMPARE(s.portalHost, defaults.portalHost);
        QCOMPARE(s.timeScale, defaults.timeScale);
        QCOMPARE(s.updateHost, defaults.updateHost);
        QCOMPARE(s.storePassword, defaults.storePassword);
        QCOMPARE(s.quickSwitch, defaults.quickSwitch);
        QCOMPARE(s.notify.runEnded, defaults.notify.runEnded);
        QCOMPARE(s.notify.portalAwayMinutes, defaults.notify.portalAwayMinutes);
        QCOMPARE(s.muteMedia, defaults.muteMedia);
        QCOMPARE(s.answerQuestions, defaults.answerQuestions);
        QCOMPARE(s.presenceButtons, defaults.presenceButtons);
        QCOMPARE(s.panelPlace, defaults.panelPlace);
        QVERIFY2(log().mid(logBefore).contains(key), qPrintable(log()));
        QCOMPARE(s.fallbacks.size(), 1);
        QVERIFY(s.fallbacks.first().contains(key));
    }

    void goodValuesAreTaken()
    {
        // The presence texts use a full-width comma first and a plain one after it, and the third
        // text repeats the first: three pieces are read and two are kept.
        write("[portal]\nhost=127.0.0.1:8080\n[clock]\ntimeScale=0.01\n[ui]\ncaptionSuffix=测试\n"
              "[store]\npassword=ini-pass\n[study]\nquickSwitch=true\n"
              "[notify]\ncourseFinished=false\nportalAwayMinutes=25\n[player]\nmute=false\npresenceButtons="
              "我在学习，继续学习 , 我在学习\n");
        Settings s = Settings::load(ini()).value();
        QVERIFY(s.fallbacks.isEmpty());
        // The field is an optional, so a written false has to differ from a key that is not there.
        QCOMPARE(s.muteMedia, std::optional<bool>(false));
        // Either comma parts the texts; blanks around and repeats go.
        QCOMPARE(s.presenceButtons, (QStringList { QStringLiteral("我在学习"), QStringLiteral("继续学习") }));
        QVERIFY(s.quickSwitch);
        QVERIFY(!s.notify.courseFinished);
        // Not in the file, so it keeps its default although its neighbour in the same section is
        // set.
        QVERIFY(s.notify.runEnded);
        QCOMPARE(s.notify.portalAwayMinutes, 25);
        QCOMPARE(s.portalHost, QStringLiteral("127.0.0.1:8080"));
        QCOMPARE(s.timeScale, 0.01);
        QCOMPARE(s.captionSuffix, QStringLiteral("测试"));
        QCOMPARE(s.storePassword, QStringLiteral("ini-pass"));
        // The same file is loaded again with the variable set: the environment wins over the file.
        qputenv("KOVREL_DB_PASSWORD", "env-pass");
        s = Settings::load(ini()).value();
        // Unset before the comparison, because a failing QCOMPARE leaves the function at once and
        // the variable would stay set for later tests.
        qunsetenv("KOVREL_DB_PASSWORD");
        QCOMPARE(s.storePassword, QStringLiteral("env-pass"));
        // Passwords from either source must stay out of the log.
        QVERIFY(!log().contains(QStringLiteral("ini-pass")) && !log().contains(QStringLiteral("env-pass")));
    }

    // Written by hand (a bare comma list) or by the program (quoted), read the
    // same; saving it keeps the other keys as they were.
    void panelPlaceReadAndSaved_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QPoint>("place");
        // QSettings gives an unquoted value with a comma as a list and a quoted one as a single
        // string, so the loader has to take both.
        QTest::newRow("by hand") << QByteArray("[ui]\npanelPosition=12, 340\n") << QPoint(12, 340);
        // Negative numbers are valid here and must not count as garbage.
        QTest::newRow("quoted, above the page")
            << QByteArray("[ui]\npanelPosition=\"-30,-60\"\n") << QPoint(-30, -60);
    }

    void panelPlaceReadAndSaved()
    {
        QFETCH(QByteArray, text);
        QFETCH(QPoint, place);
        // The presence texts are a bare comma list too, so saving must bring back a list and not
        // just its first text.
        write("[portal]\nhost=127.0.0.1:8080\n[player]\npresenceButtons=我在, 继续\n" + text);
        const Settings s = Settings::load(ini()).value();
        QVERIFY(s.fallbacks.isEmpty());
        QCOMPARE(s.panelPlace, std::optional<QPoint>(place));
        QVERIFY(!Settings::load(m_dir.filePath(QStringLiteral("absent.ini")))->panelPlace);

        // The place is moved, for example from 12,340 to 17,347, so that a save that wrote nothing
        // would show.
        QVERIFY(Settings::savePanelPlace(ini(), place + QPoint(5, 7)));
        const Settings again = Settings::load(ini()).value();
        QVERIFY(again.fallbacks.isEmpty());
        QCOMPARE(again.panelPlace, std::optional<QPoint>(place + QPoint(5, 7)));
        QCOMPARE(again.portalHost, QStringLiteral("127.0.0.1:8080"));
        QCOMPARE(again.presenceButtons, (QStringList { QStringLiteral("我在"), QStringLiteral("继续") }));
    }

    // The file may hold the store password: reading it as empty would put the
    // learner database under the default one.
    void unusableFileIsAnError_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("FIFO (would block for good)") << "fifo"
                                                     << "not a regular file";
        QTest::newRow("directory") << "directory"
                                   << "not a regular file";
        QTest::newRow("no read permission") << "unreadable"
                                            << "Permission denied";
    }

    void unusableFileIsAnError()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        // A directory of its own, since a FIFO or a directory named kovrel.ini would get in the
        // way of write() in the other tests.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("kovrel.ini"));
        if (kind == QLatin1String("fifo")) {
            // Opening a FIFO to read blocks until a writer comes, so a plain open would hang the
            // test instead of failing it.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == QLatin1String("directory")) {
            QVERIFY(QDir().mkpath(path));
        } else {
            // Permission bits do not stop root, so the load would succeed and the row would prove
            // nothing.
            if (::geteuid() == 0)
                QSKIP("root reads any file");
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[store]\npassword=secret\n");
            f.close();
            // Set last, after the content is written; the owner keeps only the right to write.
            QVERIFY(f.setPermissions(QFileDevice::WriteOwner));
        }
        const Result<Settings> s = Settings::load(path);
        QVERIFY(!s);
        const QString why = s.reason().source();
        // The error has to carry its cause, so that a wrong file type can be told from a lack of
        // rights.
        QVERIFY2(why.contains(reason), qPrintable(why));
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
