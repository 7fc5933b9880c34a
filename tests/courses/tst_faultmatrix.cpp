// A night of auto-switch 1 against veltrano-sim with one fault thrown in
// while the first course credits. Whatever the fault, the program lives on,
// credit resumes, every course ends at 100 %, the learner is still stored as
// it was, and the run ends telling the truth.
#include "support/StudyRun.h"

#include "browser/TabHost.h"
#include "browser/WebPage.h"
#include "core/DataFolder.h"
#include "courses/CourseAutomation.h"
#include "courses/StudyCycle.h"
#include "store/LearnerStore.h"
#include "support/GuiTestMain.h"
#include "ui/MainWindow.h"

#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>

#include <sqlite3.h>

#include <csignal>
#include <functional>

using namespace StudyRun;

namespace {

const QString kCoursesPath = QStringLiteral("/portal/courses.action");
const QString kStopped = QStringLiteral("已超过规定学习时间，停止挂机。");
const QString kNoList = QStringLiteral("刷新后的页面不是课程列表（网络或网站出错），等待下一次自动换课。");
constexpr int kRunMs = 240000;

// Whether the fault makes a tick find no course list.
enum class Miss { No, Yes, Maybe };

// What a row throws at the run, once the first course credits.
using Fault = std::function<void(Run&)>;

void expireThreeTimes(Run& run)
{
    for (int i = 0; i < 3; ++i) {
        const int logins = run.userCount("loginsOk");
        QVERIFY(run.sim->expire(kAccount));
        QTRY_VERIFY_WITH_TIMEOUT(run.userCount("loginsOk") > logins, kRunMs);
        // The next end comes once the new session credits again.
        const int beats = run.userCount("heartbeats");
        QTRY_VERIFY_WITH_TIMEOUT(run.userCount("heartbeats") > beats, kRunMs);
    }
}

// Another process holds the learner store locked past its busy time-out
// while the session ends, so the re-login cannot read the learner.
void lockStoreDuringRelogin(Run& run)
{
    sqlite3* db = nullptr;
    const QByteArray path = DataFolder::storePath(run.rig->dataDir()).toUtf8();
    QCOMPARE(sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    QCOMPARE(sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    QVERIFY(run.sim->expire(kAccount));
    const int failedBefore
        = run.rig->countStatus(QStringLiteral("用户被退出，软件尝试重新自动登陆失败。等待下一次自动登陆。"));
    const bool failedOnce = QTest::qWaitFor(
        [&] {
            return run.rig->countStatus(
                       QStringLiteral("用户被退出，软件尝试重新自动登陆失败。等待下一次自动登陆。"))
                > failedBefore;
        },
        kRunMs);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    QVERIFY(failedOnce);
}

// The list's renderer, which serves the player too, stops answering for
// longer than a page call waits, at two loads of the list in a row; the
// fault has hit once a page call has run into its time-out.
void busyPage(Run& run)
{
    QCOMPARE(run.sim->post(
                 QStringLiteral("/__sim/dialog?path=/portal/courses.action&kind=busy&text=6000&times=2")),
        200);
    const auto timedOut = [&] {
        for (const QString& note : run.rig->notes())
            if (note.contains(QLatin1String("gave no answer within")))
                return true;
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(timedOut(), kRunMs);
}

void killRenderer(Run& run)
{
    TabHost& tabs = run.rig->window().tabs();
    QTRY_COMPARE(tabs.count(), 2);
    const qint64 pid = tabs.page(1)->renderProcessPid();
    QVERIFY(pid > 0);
    QSignalSpy ended(tabs.page(1), &QWebEnginePage::renderProcessTerminated);
    QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
    QTRY_VERIFY(ended.count() >= 1);
}

Fault post(const QString& pathAndQuery)
{
    return [pathAndQuery](Run& run) { QCOMPARE(run.sim->post(pathAndQuery), 200); };
}

Fault both(Fault a, Fault b)
{
    return [a, b](Run& run) {
        a(run);
        b(run);
    };
}

} // namespace

Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(Miss)

class TestFaultMatrix : public QObject {
    Q_OBJECT

private slots:
    void nightHolds_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("userName");
        QTest::addColumn<QString>("firstCourse");
        QTest::addColumn<Miss>("listMissed");

        const QString name = QStringLiteral("张三");
        const QString course = QStringLiteral("课程一");
        QTest::newRow("renderer killed") << Fault(killRenderer) << name << course << Miss::No;
        QTest::newRow("portal down for 10 minutes")
            << post(QStringLiteral("/__sim/down?seconds=600")) << name << course << Miss::Yes;
        QTest::newRow("session ended three times") << Fault(expireThreeTimes) << name << course << Miss::No;
        QTest::newRow("alert storm in the list and the player")
            << both(post(QStringLiteral("/__sim/dialog?path=/portal/courses.action&kind=alert")),
                   post(QStringLiteral("/__sim/dialog?path=/portal/player*&kind=alert")))
            << name << course << Miss::No;
        QTest::newRow("confirm storm in the list and the player")
            << both(post(QStringLiteral("/__sim/dialog?path=/portal/courses.action&kind=confirm")),
                   post(QStringLiteral("/__sim/dialog?path=/portal/player*&kind=confirm")))
            << name << course << Miss::No;
        QTest::newRow("window.open storm on the list")
            << post(QStringLiteral("/__sim/dialog?path=/portal/courses.action&kind=open&times=3")) << name
            << course << Miss::No;
        QTest::newRow("player closes its own tab")
            << post(QStringLiteral("/__sim/dialog?path=/portal/player.action&kind=close&times=2")) << name
            << course << Miss::No;
        QTest::newRow("page busy beyond the call time-out")
            << Fault(busyPage) << name << course << Miss::Maybe;
        QTest::newRow("store locked during a re-login")
            << Fault(lockStoreDuringRelogin) << name << course << Miss::No;
        QTest::newRow("markup in the user and course names")
            << Fault([](Run&) {}) << QStringLiteral("<b>张</b></script><script>alert(1)</script>")
            << QStringLiteral("<i>课程</i>\"'&amp;</td>") << Miss::No;
    }

    void nightHolds()
    {
        QFETCH(Fault, fault);
        QFETCH(QString, userName);
        QFETCH(QString, firstCourse);
        QFETCH(Miss, listMissed);
        const QString second = QStringLiteral("课程二");
        QByteArray json = scenario({ course(firstCourse, 2), course(second, 1) });
        json.replace(QJsonDocument(QJsonArray { QStringLiteral("张三") })
                         .toJson(QJsonDocument::Compact)
                         .mid(1)
                         .chopped(1),
            QJsonDocument(QJsonArray { userName }).toJson(QJsonDocument::Compact).mid(1).chopped(1));
        Run run;
        const QString failure = run.begin(json);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const Learner stored = run.rig->data.store().find(QStringLiteral("学员")).value;
        QSignalSpy ended(&run.rig->courses(), &CourseAutomation::runEnded);
        QVERIFY(run.rig->open(run.sim->url(kCoursesPath), QStringLiteral("课件名称")));
        QVERIFY(run.rig->start(1));
        // The name is read as the text it is, whatever markup it spells.
        QCOMPARE(run.rig->courses().session().courseName, firstCourse);
        QTRY_VERIFY_WITH_TIMEOUT(run.progress(firstCourse) > 0, kRunMs);

        fault(run);
        if (QTest::currentTestFailed())
            return;

        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 3 * kRunMs);
        QCOMPARE(ended.first().first().value<RunEnd>(), RunEnd::RanOut);
        QCOMPARE(run.progress(firstCourse), 100);
        QCOMPARE(run.progress(second), 100);
        QCOMPARE(run.rig->statuses().last(), kStopped);
        // Only a portal that is really away makes a tick miss the list; a page
        // that does not answer may, depending on which call it holds up.
        if (listMissed == Miss::Yes)
            QVERIFY(run.rig->countStatus(kNoList) >= 1);
        else if (listMissed == Miss::No)
            QCOMPARE(run.rig->countStatus(kNoList), 0);
        const Stored<Learner> after = run.rig->data.store().find(QStringLiteral("学员"));
        QVERIFY(after.ok());
        QCOMPARE(after.value.account, stored.account);
        QCOMPARE(after.value.password, stored.password);
        QCOMPARE(after.value.url, stored.url);
    }
};

KOVREL_GUI_TEST_MAIN(TestFaultMatrix)
#include "tst_faultmatrix.moc"
