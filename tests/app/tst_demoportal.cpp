// kovrel --demo's simulator: started on a free port, with the demo learner,
// and gone when the DemoPortal is.
#include "app/DemoPortal.h"

#include <httplib.h>

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

// The learner logs in to the simulator on `port` with the demo's password and
// is a user of its own, with its display name, logged in once.
void logsInOnce(int port, const DemoLearner& learner)
{
    httplib::Client client("127.0.0.1", port);
    // The read timeout bounds a stuck reply at 20 seconds, so a hanging simulator fails the test
    // instead of blocking it.
    client.set_read_timeout(20, 0);
    const httplib::Params form { { "loginName", learner.account.toStdString() },
        { "pass", learner.password.toStdString() } };
    const auto login = client.Post("/portal/login.action", form);
    QVERIFY(login);
    // httplib does not follow redirects unless told to, so the 303 seen here is the login's own
    // answer and not the page it leads to.
    QCOMPARE(login->status, 303);
    const auto state = client.Get("/__sim/state");
    QVERIFY(state);
    // A user the simulator does not know gives an empty object here, whose loginsOk reads as 0, so
    // the comparisons below fail without a check of their own.
    const QJsonObject user = QJsonDocument::fromJson(QByteArray::fromStdString(state->body))
                                 .object()["users"][learner.account]
                                 .toObject();
    QCOMPARE(user["displayName"].toString(), learner.displayName);
    QCOMPARE(user["loginsOk"].toInt(), 1);
}

} // namespace

class TestDemoPortal : public QObject {
    Q_OBJECT

private slots:
    void startsDemoScenarioAndStops();
    void missingProgramFails();
    void severalDemoLearnersLogIn_data();
    void severalDemoLearnersLogIn();
    void findsSimulatorBesideOrInstalled_data();
    void findsSimulatorBesideOrInstalled();
};

void TestDemoPortal::startsDemoScenarioAndStops()
{
    const DemoLearner learner = DemoLearner::get();
    // Declared outside the block because the port is tried again after the DemoPortal has been
    // destroyed.
    int port = 0;
    {
        DemoPortal demo(0.01, QStringLiteral(KOVREL_SIM_BIN));
        const std::optional<QString> url = QCoro::waitFor(demo.start(30000));
        QVERIFY2(url.has_value(), qPrintable(demo.errorString()));
        QCOMPARE(demo.baseUrl(), *url);
        QCOMPARE(demo.loginUrl(), *url + QStringLiteral("/portal/index.action"));
        port = QUrl(*url).port();
        QVERIFY(port > 0);

        logsInOnce(port, learner);
    }
    // The block above has ended and taken the DemoPortal with it. A result that converts to false
    // means that no HTTP response came at all, which is what a stopped simulator gives; an error
    // status would still count as an answer.
    httplib::Client after("127.0.0.1", port);
    after.set_connection_timeout(5, 0);
    QVERIFY(!after.Get("/__sim/state"));
}

void TestDemoPortal::severalDemoLearnersLogIn_data()
{
    QTest::addColumn<bool>("blocking");
    QTest::newRow("start") << false;
    QTest::newRow("startNow") << true;
}

// Each demo learner of `kovrel --demo --learners N` is a user of the simulator, whichever way it starts.
void TestDemoPortal::severalDemoLearnersLogIn()
{
    QFETCH(bool, blocking);
    DemoPortal demo(0.01, QStringLiteral(KOVREL_SIM_BIN));
    // The number of learners is set before either way of starting, and the loop below then expects
    // learners 1 to 3 to exist.
    demo.setLearners(3);
    const std::optional<QString> url = blocking ? demo.startNow(30000) : QCoro::waitFor(demo.start(30000));
    QVERIFY2(url.has_value(), qPrintable(demo.errorString()));
    QSet<QString> names;
    for (int n = 1; n <= 3; ++n) {
        const DemoLearner learner = DemoLearner::get(n);
        names.insert(learner.name);
        logsInOnce(QUrl(*url).port(), learner);
        // A failing QVERIFY inside logsInOnce returns only from that helper. Without this check
        // the loop would go on to the next learner after a failure.
        if (QTest::currentTestFailed())
            return;
    }
    // The set drops duplicates, so a size of 3 shows that the three names differ.
    QCOMPARE(names.size(), 3);
}

// A start that fails is reported as an empty optional with an error text, and no base URL is left
// behind for a caller to open.
void TestDemoPortal::missingProgramFails()
{
    DemoPortal demo(0.01, QStringLiteral("/nonexistent/veltrano-sim"));
    QVERIFY(!QCoro::waitFor(demo.start(5000)).has_value());
    QVERIFY(!demo.errorString().isEmpty());
    QVERIFY(demo.baseUrl().isEmpty());
}

namespace {

enum class Beside { None, NotExecutable, Executable };

// Writes a small stub with exactly the permissions wanted. They are set explicitly in both cases,
// so the result does not depend on the umask of whoever runs the test.
void placeProgram(const QString& path, bool executable)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n");
    file.close();
    QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
    if (executable)
        permissions |= QFile::ExeOwner;
    QVERIFY(file.setPermissions(permissions));
}

} // namespace

void TestDemoPortal::findsSimulatorBesideOrInstalled_data()
{
    QTest::addColumn<Beside>("beside");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<bool>("expectBeside");
    QTest::newRow("build folder") << Beside::Executable << false << true;
    QTest::newRow("build folder wins over an install") << Beside::Executable << true << true;
    QTest::newRow("installed") << Beside::None << true << false;
    // The file beside exists but lacks the execute bit, so existence alone must not make it win
    // over the installed program.
    QTest::newRow("a file beside that cannot run") << Beside::NotExecutable << true << false;
    // Neither: the error then names where an install would have put it.
    QTest::newRow("missing") << Beside::None << false << false;
}

void TestDemoPortal::findsSimulatorBesideOrInstalled()
{
    QFETCH(Beside, beside);
    QFETCH(bool, installed);
    QFETCH(bool, expectBeside);
    QTemporaryDir prefix;
    QVERIFY(prefix.isValid());
    const QString bin = prefix.filePath(QStringLiteral("usr/bin"));
    QVERIFY(QDir().mkpath(bin));
    const QString besidePath = bin + QStringLiteral("/veltrano-sim");
    // The installed path is given relative to the bin folder. Cleaning it resolves any ".." parts,
    // so usr/bin/../lib/x becomes usr/lib/x and can be compared as plain text.
    const QString installedPath = QDir::cleanPath(bin + QStringLiteral("/" KOVREL_INSTALLED_SIM));
    // Checked before any file is placed: a relative path that climbed out of usr would make
    // placeProgram write outside the temporary folder.
    QVERIFY(installedPath.startsWith(prefix.filePath(QStringLiteral("usr/"))));
    if (beside != Beside::None)
        placeProgram(besidePath, beside == Beside::Executable);
    if (installed)
        placeProgram(installedPath, true);

    QCOMPARE(DemoPortal::programFor(bin), expectBeside ? besidePath : installedPath);
}

QTEST_GUILESS_MAIN(TestDemoPortal)
#include "tst_demoportal.moc"
