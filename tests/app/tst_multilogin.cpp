// The program itself, headless, with several --login learners: each studies
// in a window of its own, the log says whose each line is, and
// --exit-when-done waits for all of them and ends with the worst outcome.
#include "support/ProgramRun.h"
#include "support/SimServer.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Handed to the simulator and, as text, to the program's --time-scale, so both sides run at the
// same pace.
constexpr double kScale = 0.05;

// Builds one portal account with a single course that starts at 0 and requires 2 minutes. The
// account name doubles as the display name.
QJsonObject user(const QString& account, const QString& password, const QString& course)
{
    const QJsonObject c { { "name", course }, { "requiredMinutes", 2 }, { "progress", 0 } };
    return { { "account", account }, { "password", password }, { "displayName", account },
        { "courses", QJsonArray { c } } };
}

// Two accounts with different courses, so a course that reaches 100 shows which learner's window
// did the studying.
QByteArray scenario()
{
    const QJsonObject root { { "heartbeatSeconds", 5 },
        { "users",
            QJsonArray { user("zhang", "secret-z", "甲的课程"), user("li", "secret-l", "乙的课程") } } };
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

using Run = ProgramRun;

} // namespace

class TestMultiLogin : public QObject {
    Q_OBJECT

    std::unique_ptr<SimServer> m_sim;
    std::unique_ptr<QTemporaryDir> m_dir;

    // Every call shares one data folder and one settings file, which is how a learner stored by
    // one process is found by the next.
    QStringList common() const
    {
        return { QStringLiteral("--data-dir"), m_dir->filePath(QStringLiteral("data")),
            QStringLiteral("--config"), m_dir->filePath(QStringLiteral("kovrel.ini")) };
    }

    // The default limit is ten minutes, because these runs end only after the learners have
    // studied their courses.
    Run kovrel(const QStringList& args, const QByteArray& input = {}, int timeoutMs = 600000)
    {
        return runProgram(common() + args, input, timeoutMs);
    }

    void addLearner(const QString& name, const QString& account, const QString& password)
    {
        const Run r
            = kovrel({ QStringLiteral("learners"), QStringLiteral("add"), name, QStringLiteral("--url"),
                         m_sim->url(QStringLiteral("/portal/login.action")), QStringLiteral("--account"),
                         account, QStringLiteral("--minutes"), QStringLiteral("10") },
                password.toUtf8() + '\n');
        QVERIFY2(r.exitCode == 0, qPrintable(r.out));
    }

    // A course or value that is missing reads as -1, which cannot be mistaken for a course still
    // at 0.
    int progress(const QString& account, const QString& course) const
    {
        return m_sim->course(account, course).value(QStringLiteral("progress")).toInt(-1);
    }

private slots:
    // Qt calls this before every test function and every data row, so each row begins with fresh
    // courses at 0. Without that, a course finished in one row would still be at 100 in the next
    // and hide a failure. The simulator starts first because its host and address are needed by
    // the lines below.
    void init()
    {
        m_sim = std::make_unique<SimServer>(scenario(), kScale);
        QVERIFY2(m_sim->start(), qPrintable(m_sim->errorString()));
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QFile ini(m_dir->filePath(QStringLiteral("kovrel.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[portal]\nhost=" + m_sim->host().toUtf8() + "\n");
        ini.close();
        addLearner(QStringLiteral("甲"), QStringLiteral("zhang"), QStringLiteral("secret-z"));
        addLearner(QStringLiteral("乙"), QStringLiteral("li"), QStringLiteral("secret-l"));
        // This learner points at the account li with a wrong password. When it is refused, li's
        // course must stay unfinished.
        addLearner(QStringLiteral("坏"), QStringLiteral("li"), QStringLiteral("not-it"));
    }

    void cleanup()
    {
        m_dir.reset();
        m_sim.reset();
    }

    // The refused learner comes once last and once first, so the rows show that neither an early
    // failure nor a later success hides the other outcome. In both, zhang must still reach 100.
    void exitCodeIsTheWorstOfAll_data()
    {
        QTest::addColumn<QStringList>("learners");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("zhangDone");
        QTest::addColumn<bool>("liDone");
        QTest::newRow("both run out") << QStringList { "甲", "乙" } << 0 << true << true;
        QTest::newRow("second refused") << QStringList { "甲", "坏" } << 1 << true << false;
        QTest::newRow("first refused") << QStringList { "坏", "甲" } << 1 << true << false;
    }

    void exitCodeIsTheWorstOfAll()
    {
        QFETCH(QStringList, learners);
        QFETCH(int, exitCode);
        QFETCH(bool, zhangDone);
        QFETCH(bool, liDone);
        QStringList args { QStringLiteral("--headless"), QStringLiteral("--time-scale"),
            QString::number(kScale) };
        // One --login is added per learner, in the order of the row.
        for (const QString& name : learners)
            args << QStringLiteral("--login") << name;
        // The click and the auto mode are given once for the whole run. The row where both
        // learners finish shows that they apply to each window and not just to the last learner
        // named.
        args << QStringLiteral("--click") << QStringLiteral("未完成课程") << QStringLiteral("--auto")
             << QStringLiteral("1") << QStringLiteral("--exit-when-done");
        const Run r = kovrel(args);
        QVERIFY2(r.exitCode == exitCode, qPrintable(r.out));
        // The row's flag is compared with "is at 100", so an unfinished learner may have any other
        // value, including -1.
        QCOMPARE(progress(QStringLiteral("zhang"), QStringLiteral("甲的课程")) == 100, zhangDone);
        QCOMPARE(progress(QStringLiteral("li"), QStringLiteral("乙的课程")) == 100, liDone);
        // Once the second learner runs, every line says whose it is, on stdout as in the log file.
        QVERIFY2(r.out.contains(QStringLiteral(" [%1] ").arg(learners.last())), qPrintable(r.out));
        // The first learner's name is demanded only when every login succeeds; with a refusal in
        // the row, the check on the last learner has to do.
        if (exitCode == 0)
            QVERIFY2(r.out.contains(QStringLiteral(" [%1] ").arg(learners.first())), qPrintable(r.out));
        QVERIFY(TestFiles::logOf(m_dir->filePath(QStringLiteral("data")))
                    .contains(QStringLiteral(" [%1] ").arg(learners.last())));
        // Both right passwords begin with "secret-", so one search covers them.
        QVERIFY(!r.out.contains(QStringLiteral("secret-")));
    }

    // One learner: the log is as it always was, no name before the lines.
    void oneLearnerLogsWithoutNames()
    {
        // The multiline option lets ^ match at the start of any line. The status must follow the
        // time directly, as in "08:15:02.123 登陆成功！", which leaves no room for a name in between.
        const Run r
            = kovrel({ QStringLiteral("--headless"), QStringLiteral("--time-scale"), QString::number(kScale),
                QStringLiteral("--login"), QStringLiteral("甲"), QStringLiteral("--exit-when-done") });
        QVERIFY2(r.exitCode == 0, qPrintable(r.out));
        QVERIFY2(
            r.out.contains(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3} 登陆成功！"),
                QRegularExpression::MultilineOption)),
            qPrintable(r.out));
        QVERIFY(!r.out.contains(QStringLiteral("[甲]")));
    }

    // The demo with several learners: each demo learner studies to the end in its own window.
    void demoWithSeveralLearners()
    {
        // Asks for two demo learners and expects two different names in the log, the second with a
        // 2 after it. Code 0 stands for both, since a failure of either would make the outcome
        // worse.
        const Run r = kovrel({ QStringLiteral("--demo"), QStringLiteral("--learners"), QStringLiteral("2"),
            QStringLiteral("--headless"), QStringLiteral("--time-scale"), QStringLiteral("0.02"),
            QStringLiteral("--exit-when-done") });
        QVERIFY2(r.exitCode == 0, qPrintable(r.out));
        QVERIFY2(r.out.contains(QStringLiteral(" [演示学员] ")), qPrintable(r.out));
        QVERIFY2(r.out.contains(QStringLiteral(" [演示学员2] 登陆成功！")), qPrintable(r.out));
    }
};

// The test needs no GUI application of its own, because every window belongs to the child process.
QTEST_GUILESS_MAIN(TestMultiLogin)
#include "tst_multilogin.moc"
