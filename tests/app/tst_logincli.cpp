/*
 * Starts the real program as a child process against a simulated portal and judges each run by its
 * exit code, its output and the simulator's own counters. initTestCase() brings up one simulator
 * and one settings file that the plain HTTP tests share, and stores two learners on the same
 * account, one with a wrong password. Since those counters carry over between tests, tests on the
 * shared simulator compare a count before and after a run. The certificate test instead builds its
 * own HTTPS simulator, folder and learner for each row.
 */
#include "support/ProgramRun.h"
#include "support/SimServer.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QString kAccount = QStringLiteral("cli-user");
// The password holds a quote and a backslash, cli"pass\word, so it has to survive JSON, standard
// input and the program's own storage unchanged for the login to succeed.
const QString kPassword = QStringLiteral("cli\"pass\\word");

QByteArray scenario()
{
    // The password goes in as a ready JSON string, quotes and escapes included, because arg()
    // escapes nothing: "cli\"pass\\word" in the JSON decodes to kPassword. A change to kPassword
    // has to be made here as well.
    return QStringLiteral(
        "{\"users\":[{\"account\":\"%1\",\"password\":%2,\"displayName\":\"命令行\",\"courses\":[]}]}")
        .arg(kAccount, QStringLiteral("\"cli\\\"pass\\\\word\""))
        .toUtf8();
}

using Run = ProgramRun;

} // namespace

// The scripted login of the program itself: learners added with the learners
// command, then a headless --login run that ends with the login's outcome.
class TestLoginCli : public QObject {
    Q_OBJECT

    SimServer m_sim { scenario(), 0.1 };
    std::unique_ptr<QTemporaryDir> m_dir;

    // Both paths lie in the test's temporary folder, so a run touches neither the user's data nor
    // the user's settings.
    QStringList common() const
    {
        return { QStringLiteral("--data-dir"), m_dir->filePath(QStringLiteral("data")),
            QStringLiteral("--config"), m_dir->filePath(QStringLiteral("kovrel.ini")) };
    }

    Run kovrel(const QStringList& args, const QByteArray& input = {}, int timeoutMs = 120000)
    {
        return runProgram(common() + args, input, timeoutMs);
    }

    // The password travels as a line on standard input, not as an argument. A failed QVERIFY2
    // marks the running test as failed but returns from this helper only, so the caller goes on to
    // its next line.
    void addLearner(const QString& name, const QString& password)
    {
        const Run r
            = kovrel({ QStringLiteral("learners"), QStringLiteral("add"), name, QStringLiteral("--url"),
                         m_sim.url(QStringLiteral("/portal/login.action")), QStringLiteral("--account"),
                         kAccount, QStringLiteral("--minutes"), QStringLiteral("600") },
                password.toUtf8() + '\n');
        QVERIFY2(r.exitCode == 0, qPrintable(r.out));
    }

    // A key the simulator does not report reads as 0, the same as a counter that has not moved.
    int counter(const char* key) const
    {
        return m_sim.user(kAccount).value(QString::fromLatin1(key)).toInt();
    }

private slots:
    // The simulator has to start first, because its host goes into the settings file and its
    // address into each learner. Closing the file flushes it before the first child process reads
    // it.
    void initTestCase()
    {
        QVERIFY2(m_sim.start(), qPrintable(m_sim.errorString()));
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QFile ini(m_dir->filePath(QStringLiteral("kovrel.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[portal]\nhost=" + m_sim.host().toUtf8() + "\n");
        ini.close();
        addLearner(QStringLiteral("good"), kPassword);
        // Adding a learner has to succeed even with a password the portal will refuse; the refusal
        // belongs to the later login.
        addLearner(QStringLiteral("wrong"), QStringLiteral("not-it"));
    }

    void exitCodeFollowsTheLogin_data()
    {
        QTest::addColumn<QString>("learner");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("lastStatus");
        QTest::newRow("right password") << "good" << 0 << "登陆成功！";
        QTest::newRow("wrong password") << "wrong" << 1 << "错误代号：1-7";
        QTest::newRow("no such learner") << "nobody" << 1 << "no learner named";
    }

    void exitCodeFollowsTheLogin()
    {
        QFETCH(QString, learner);
        QFETCH(int, exitCode);
        QFETCH(QString, lastStatus);
        // Taken before the run, because earlier rows have already raised the counter. A row
        // expecting code 0 must add exactly 1, and a row expecting code 1 must add nothing.
        const int okBefore = counter("loginsOk");
        const Run r = kovrel({ QStringLiteral("--headless"), QStringLiteral("--time-scale"),
            QStringLiteral("0.1"), QStringLiteral("--login"), learner, QStringLiteral("--exit-when-done") });
        QVERIFY2(r.exitCode == exitCode, qPrintable(r.out));
        QVERIFY2(r.out.contains(lastStatus), qPrintable(r.out));
        QCOMPARE(counter("loginsOk"), okBefore + (exitCode == 0 ? 1 : 0));
        QVERIFY(!r.out.contains(kPassword));
        // The row with an unknown learner is left out: its expected outcome is the "no learner
        // named" line, not the portal's failed-login message.
        if (exitCode != 0 && learner != QLatin1String("nobody"))
            QVERIFY(r.out.contains(QStringLiteral("message: 一键自动登陆失败！")));
    }

    void headlessBehindACertificate_data()
    {
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("lastStatus");
        QTest::newRow("not trusted") << false << 1 << "网站证书不受信任";
        QTest::newRow("trusted in the settings") << true << 0 << "登陆成功！";
    }

    // A headless run never asks: it reads the trusted certificates from the
    // settings, and without one names the certificate and ends with code 1.
    void headlessBehindACertificate()
    {
        QFETCH(bool, trusted);
        QFETCH(int, exitCode);
        QFETCH(QString, lastStatus);
        // Declared before the simulator and so destroyed after it, which keeps the certificate and
        // key files in place for as long as the server lives.
        QTemporaryDir dir;
        const QString certificate = dir.filePath(QStringLiteral("cert.pem"));
        SimServer https(scenario(), 0.1,
            { QStringLiteral("--tls-cert"), certificate, QStringLiteral("--tls-key"),
                dir.filePath(QStringLiteral("key.pem")) });
        QVERIFY2(https.start(), qPrintable(https.errorString()));
        // Read after start() has returned, since nothing in this test writes cert.pem itself.
        // Exactly one certificate is expected, so first() is the one whose fingerprint is needed.
        const QList<QSslCertificate> served = QSslCertificate::fromPath(certificate);
        QCOMPARE(served.size(), 1);
        // SHA-256 gives 32 bytes, written as upper-case hex pairs with colons between them, 95
        // characters in all. The same text goes into the settings and is searched for in the
        // output.
        const QString fingerprint
            = QString::fromLatin1(served.first().digest(QCryptographicHash::Sha256).toHex(':')).toUpper();
        const QStringList own { QStringLiteral("--data-dir"), dir.filePath(QStringLiteral("data")),
            QStringLiteral("--config"), dir.filePath(QStringLiteral("kovrel.ini")) };
        QFile ini(dir.filePath(QStringLiteral("kovrel.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[portal]\nhost=" + https.host().toUtf8() + "\n");
        // The entry is the host, a space and the fingerprint, and it falls under the [portal]
        // section opened just above.
        if (trusted)
            ini.write("trustedCertificates=" + https.host().toUtf8() + ' ' + fingerprint.toUtf8() + "\n");
        ini.close();
        const Run added = runProgram(own
                + QStringList { QStringLiteral("learners"), QStringLiteral("add"), QStringLiteral("https"),
                    QStringLiteral("--url"), https.url(QStringLiteral("/portal/login.action")),
                    QStringLiteral("--account"), kAccount },
            kPassword.toUtf8() + '\n', 120000);
        QVERIFY2(added.exitCode == 0, qPrintable(added.out));
        const Run r = runProgram(own
                + QStringList { QStringLiteral("--headless"), QStringLiteral("--time-scale"),
                    QStringLiteral("0.1"), QStringLiteral("--login"), QStringLiteral("https"),
                    QStringLiteral("--exit-when-done") },
            {}, 120000);
        QVERIFY2(r.exitCode == exitCode, qPrintable(r.out));
        QVERIFY2(r.out.contains(lastStatus), qPrintable(r.out));
        // A certificate that is refused must be reported as such, not as a general network error.
        QVERIFY2(!r.out.contains(QStringLiteral("网络出错")), qPrintable(r.out));
        if (!trusted)
            QVERIFY2(r.out.contains(fingerprint), qPrintable(r.out));
        // This simulator is new for the row, so the count can be compared with 1 or 0 directly.
        QCOMPARE(https.user(kAccount).value(QStringLiteral("loginsOk")).toInt(), trusted ? 1 : 0);
    }

    // The login itself is good, so code 1 here has to come from the step after it: no link on the
    // opened page carries the text that --click asks for.
    void failedOpenEndsTheRun()
    {
        const Run r = kovrel({ QStringLiteral("--headless"), QStringLiteral("--time-scale"),
            QStringLiteral("0.1"), QStringLiteral("--login"), QStringLiteral("good"),
            QStringLiteral("--open"), QStringLiteral("/portal/index.action"), QStringLiteral("--click"),
            QStringLiteral("没有这个链接"), QStringLiteral("--exit-when-done") });
        QVERIFY2(r.exitCode == 1, qPrintable(r.out));
        QVERIFY2(r.out.contains(QStringLiteral("--click: tab 0 has no link with the text \"没有这个链接\"")),
            qPrintable(r.out));
    }

    void openAndClickReachThePage()
    {
        // The exit code alone would not show that the click loaded anything. The simulator's hit
        // count for the target page must rise by exactly one.
        const int before = m_sim.state()
                               .value(QStringLiteral("hits"))
                               .toObject()
                               .value(QStringLiteral("/portal/classes.action"))
                               .toInt();
        const Run r = kovrel({ QStringLiteral("--headless"), QStringLiteral("--time-scale"),
            QStringLiteral("0.1"), QStringLiteral("--login"), QStringLiteral("good"),
            QStringLiteral("--open"), QStringLiteral("/portal/index.action"), QStringLiteral("--click"),
            QStringLiteral("我的专题班"), QStringLiteral("--exit-when-done") });
        QVERIFY2(r.exitCode == 0, qPrintable(r.out));
        QCOMPARE(m_sim.state()
                     .value(QStringLiteral("hits"))
                     .toObject()
                     .value(QStringLiteral("/portal/classes.action"))
                     .toInt(),
            before + 1);
    }
};

QTEST_MAIN(TestLoginCli)
#include "tst_logincli.moc"
