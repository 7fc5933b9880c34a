// kovrel --demo's simulator: started on a free port, with the demo learner,
// and gone when the DemoPortal is.
#include "app/DemoPortal.h"

#include <httplib.h>

#include <QCoro/QCoroTask>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QUrl>

class TestDemoPortal : public QObject {
    Q_OBJECT

private slots:
    void startsDemoScenarioAndStops();
    void missingProgramFails();
};

void TestDemoPortal::startsDemoScenarioAndStops()
{
    const DemoLearner learner = DemoLearner::get();
    int port = 0;
    {
        DemoPortal demo(0.01, QStringLiteral(KOVREL_SIM_BIN));
        const std::optional<QString> url = QCoro::waitFor(demo.start(30000));
        QVERIFY2(url.has_value(), qPrintable(demo.errorString()));
        QCOMPARE(demo.baseUrl(), *url);
        QCOMPARE(demo.loginUrl(), *url + QStringLiteral("/portal/index.action"));
        port = QUrl(*url).port();
        QVERIFY(port > 0);

        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(20, 0);
        const httplib::Params form{{"loginName", learner.account.toStdString()},
                                   {"pass", learner.password.toStdString()}};
        const auto login = client.Post("/portal/login.action", form);
        QVERIFY(login);
        QCOMPARE(login->status, 303);
        const auto state = client.Get("/__sim/state");
        QVERIFY(state);
        const QJsonObject user = QJsonDocument::fromJson(QByteArray::fromStdString(state->body))
                                     .object()["users"][learner.account]
                                     .toObject();
        QCOMPARE(user["displayName"].toString(), learner.displayName);
        QCOMPARE(user["loginsOk"].toInt(), 1);
    }
    httplib::Client after("127.0.0.1", port);
    after.set_connection_timeout(5, 0);
    QVERIFY(!after.Get("/__sim/state"));
}

void TestDemoPortal::missingProgramFails()
{
    DemoPortal demo(0.01, QStringLiteral("/nonexistent/veltrano-sim"));
    QVERIFY(!QCoro::waitFor(demo.start(5000)).has_value());
    QVERIFY(!demo.errorString().isEmpty());
    QVERIFY(demo.baseUrl().isEmpty());
}

QTEST_GUILESS_MAIN(TestDemoPortal)
#include "tst_demoportal.moc"
