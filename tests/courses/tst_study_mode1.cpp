// Auto-switch 1 run end to end against veltrano-sim: what the simulator
// credited and counted is the proof, the status texts tell which path ran.
#include "support/StudyRun.h"

#include "browser/TabHost.h"
#include "courses/CourseAutomation.h"
#include "courses/PlayerMonitor.h"
#include "courses/StudyCycle.h"
#include "history/HistoryStore.h"
#include "store/LearnerStore.h"
#include "support/GuiTestMain.h"
#include "ui/MainWindow.h"
#include "ui/StudyPanel.h"

#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>

using namespace StudyRun;

namespace {

const QString kCoursesPath = QStringLiteral("/portal/courses.action");
const QString kStopped = QStringLiteral("已超过规定学习时间，停止挂机。");
const QString kReopened = QStringLiteral("学习进度没有增加，软件尝试关闭并重新进入学习成功。");
const QString kReloginFailed = QStringLiteral("用户被退出，软件尝试重新自动登陆失败。等待下一次自动登陆。");
const QString kNoList = QStringLiteral("刷新后的页面不是课程列表（网络或网站出错），等待下一次自动换课。");
const QString kGoesOn = QStringLiteral("继续学习中。");
const QString kSwitched = QStringLiteral("自动换课成功。");
const QString kNoPlayLink = QStringLiteral("课程页面上没有“播放”链接，没有打开课程。等待下一次自动换课。");
const QString kReload = QStringLiteral("刷新第一页面的选课页面，暂停60秒，请耐心等候。");
const QString kQuickDone = QStringLiteral("快速换课：当前课程已学完，立即刷新选课页面换课。");
const QString kQuickStall
    = QStringLiteral("快速换课：学习进度长时间没有增加，立即刷新选课页面重新进入学习。");
// Quick switching's looks come every 30 portal seconds: at 0.02 that is 0.6 s
// of real time, of the order of a busy machine's page calls, so its runs go slower.
constexpr double kQuickScale = 0.05;
constexpr int kRunMs = 120000;

} // namespace

class TestStudyMode1 : public QObject {
    Q_OBJECT

private:
    bool startOnCourseList(Run& run)
    {
        return run.rig->open(run.sim->url(kCoursesPath), QStringLiteral("课件名称")) && run.rig->start(1);
    }

    // Two 45-minute courses with quick switching on, started on the list.
    bool startQuick(Run& run, const QString& first, const QString& second)
    {
        if (!run.begin(scenario({ course(first, 45), course(second, 45) }), 45, kQuickScale).isEmpty())
            return false;
        run.rig->courses().cycle().setQuickSwitch(true);
        return startOnCourseList(run);
    }

    static void playerFrameRows()
    {
        QTest::addColumn<PlayerFrame>("frame");
        QTest::newRow("player frame on the portal") << PlayerFrame::OnPortal;
        QTest::newRow("player frame on a second origin") << PlayerFrame::SecondOrigin;
    }

private slots:
    void throughThreeCoursesToTheEnd_data() { playerFrameRows(); }

    void throughThreeCoursesToTheEnd()
    {
        QFETCH(PlayerFrame, frame);
        Run run;
        const QString failure
            = run.begin(scenario({ course(QStringLiteral("课程一"), 1), course(QStringLiteral("课程二"), 1),
                                     course(QStringLiteral("课程三"), 1, 50) },
                {}, frame));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QSignalSpy ended(&run.rig->courses(), &CourseAutomation::runEnded);
        QVERIFY(startOnCourseList(run));
        QCOMPARE(run.rig->courses().session().courseName, QStringLiteral("课程一"));
        QCOMPARE(run.rig->courses().session().lastProgress, QStringLiteral("0%"));
        QVERIFY(run.rig->courses().cycle().isOn());
        QVERIFY(run.rig->courses().isStudying());
        // The player monitor sees the markers in the player's frame.
        QTRY_VERIFY_WITH_TIMEOUT(run.rig->window().studyPanel().seconds() >= 2, kRunMs);

        QTRY_COMPARE_WITH_TIMEOUT(run.rig->courses().session().mode, StudyMode::SingleCourse, kRunMs);
        QVERIFY(run.beatOnlyFrom(frame));
        for (const char* name : { "课程一", "课程二", "课程三" })
            QCOMPARE(run.progress(QString::fromUtf8(name)), 100);
        // The end is told after the closing wait.
        QTRY_COMPARE(ended.count(), 1);
        QVERIFY(!run.rig->courses().isStudying());
        QCOMPARE(run.rig->statuses().last(), kStopped);
        QVERIFY(run.rig->statuses().contains(QStringLiteral("开始自动换课。")));
        QCOMPARE(run.rig->window().tabs().count(), 1);
        QVERIFY(!run.rig->window().studyPanel().isVisible());
        // The cycle keeps ticking idle after the end.
        QVERIFY(run.rig->courses().cycle().isOn());
    }

    void guardedPlayerCredits_data()
    {
        QTest::addColumn<QJsonObject>("player");
        QTest::addColumn<PlayerFrame>("frame");
        const auto rows = [](const char* name, const QJsonObject& player, bool bothOrigins) {
            QTest::addRow("%s, frame on the portal", name) << player << PlayerFrame::OnPortal;
            if (bothOrigins)
                QTest::addRow("%s, frame on a second origin", name) << player << PlayerFrame::SecondOrigin;
        };
        rows("media counted", guardedPlayer({ QStringLiteral("media") }), true);
        rows("trusted clicks only", guardedPlayer({ QStringLiteral("trusted") }), false);
        rows("visible time only, pausing when hidden",
            guardedPlayer({ QStringLiteral("visible"), QStringLiteral("pause") }), false);
        rows("a question every half minute", guardedPlayer({}, 0.5), true);
        rows("every guard at once",
            guardedPlayer({ QStringLiteral("media"), QStringLiteral("trusted"), QStringLiteral("visible"),
                              QStringLiteral("pause") },
                0.5),
            true);
    }

    // Players that guard against unattended study as real ones do: media that
    // start on the start link's click only when it counts as a user's,
    // clicks that must be real, time that counts only on a visible page, a
    // question inside the page. Each credits the course to its end without a
    // reopen, by the portal's own accounting.
    void guardedPlayerCredits()
    {
        QFETCH(QJsonObject, player);
        QFETCH(PlayerFrame, frame);
        Run run;
        QVERIFY2(run.begin(scenario({ course(QStringLiteral("守卫课"), 2, 0, player) }, {}, frame)).isEmpty(),
            "set-up");
        QVERIFY(startOnCourseList(run));
        QTRY_COMPARE_WITH_TIMEOUT(run.progress(QStringLiteral("守卫课")), 100, kRunMs);
        QCOMPARE(run.playerEvents("refused"), 0);
        QCOMPARE(run.playerEvents("untrusted"), 0);
        QCOMPARE(run.playerEvents("hidden"), 0);
        QCOMPARE(run.userCount("hiddenBeats"), 0);
        QCOMPARE(run.playerEvents("left"), 0);
        QVERIFY(run.userCount("heartbeats") > 0);
        QVERIFY(run.beatOnlyFrom(frame));
        if (player.contains(QStringLiteral("questionMinutes"))) {
            const int asked = run.playerEvents("asked");
            QVERIFY2(asked >= 2, qPrintable(QString::number(asked)));
            // The last question may come just before the course's end.
            QVERIFY(run.playerEvents("answered") >= asked - 1);
            QVERIFY(run.rig->statuses().contains(QStringLiteral("已回答播放页面的提问：继续学习")));
        }
        QCOMPARE(run.opens(QStringLiteral("守卫课")), 1);
        QTRY_COMPARE_WITH_TIMEOUT(run.rig->courses().session().mode, StudyMode::SingleCourse, kRunMs);
        QCOMPARE(run.rig->countStatus(kReopened), 0);
        // Each answer is an event of the run's record.
        HistoryStore history(HistoryStore::pathIn(run.rig->dataDir()), HistoryStore::Access::Read);
        const QList<HistoryRun> runs = history.runs();
        QCOMPARE(runs.size(), 1);
        int answers = 0;
        for (const HistoryEvent& e : history.events(runs.first().id))
            answers += e.kind == QLatin1String("question_answered") && e.detail == QStringLiteral("继续学习");
        QCOMPARE(answers, run.playerEvents("answered"));
    }

    // A question whose button says something not on the list is left alone,
    // and so is the link away beside it: the stall rule reopens the player.
    void questionNotOnTheListIsLeftToTheStallRule()
    {
        Run run;
        const QJsonObject player = guardedPlayer({}, 0.5, QStringLiteral("稍后再说"));
        QVERIFY2(
            run.begin(scenario({ course(QStringLiteral("提问课"), 1, 0, player) }), 10).isEmpty(), "set-up");
        QVERIFY(startOnCourseList(run));
        QTRY_COMPARE_WITH_TIMEOUT(run.progress(QStringLiteral("提问课")), 100, 2 * kRunMs);
        QVERIFY(run.playerEvents("asked") >= 1);
        QCOMPARE(run.playerEvents("answered"), 0);
        QCOMPARE(run.playerEvents("left"), 0);
        QVERIFY(run.opens(QStringLiteral("提问课")) >= 2);
    }

    void playerPageStaysVisible_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("window on show, tab 0 current at each tick") << QStringLiteral("shown");
        QTest::newRow("window minimised") << QStringLiteral("minimised");
        QTest::newRow("window in the tray") << QStringLiteral("tray");
    }

    // A player that credits only while its page is visible, and pauses its
    // medium when the page is hidden or blurred: whatever the window does,
    // the page never goes hidden while the run lasts.
    void playerPageStaysVisible()
    {
        QFETCH(QString, window);
        Run run;
        // Real clicks too: the start links act only on one, in a window hidden as well.
        const QJsonObject guarded { { QStringLiteral("guards"),
            QJsonArray { QStringLiteral("visible"), QStringLiteral("pause"), QStringLiteral("trusted") } } };
        QVERIFY2(
            run.begin(scenario({ course(QStringLiteral("可见课"), 10, 0, guarded) })).isEmpty(), "set-up");
        QSignalSpy ended(&run.rig->courses(), &CourseAutomation::runEnded);
        QVERIFY(run.rig->open(run.sim->url(kCoursesPath), QStringLiteral("课件名称")));
        if (window == QLatin1String("minimised"))
            run.rig->window().showMinimized();
        else if (window == QLatin1String("tray"))
            run.rig->window().hide(); // what minimising to the tray does where there is a tray
        QVERIFY(run.rig->start(1));
        QTRY_COMPARE_WITH_TIMEOUT(run.progress(QStringLiteral("可见课")), 100, kRunMs);
        QCOMPARE(run.playerEvents("hidden"), 0);
        QCOMPARE(run.userCount("hiddenBeats"), 0);
        QCOMPARE(run.playerEvents("untrusted"), 0);
        // Not asserted: no reopen. A blurred player's pause is played again
        // (guardedPlayerCredits shows it), but on a machine loaded past its
        // cores a real click may reach the renderer seconds late, which at
        // this time scale is past the stall rule's window.
        QVERIFY(run.userCount("heartbeats") > 0);
        // After the run the pages are the window's again: a hidden window hides them.
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kRunMs);
        QVERIFY(!run.rig->window().tabs().keptVisible());
    }

    void stalledCourseIsReopenedOnce_data() { playerFrameRows(); }

    void stalledCourseIsReopenedOnce()
    {
        QFETCH(PlayerFrame, frame);
        Run run;
        QVERIFY2(run.begin(scenario({ course(QStringLiteral("停滞课"), 1) }, {}, frame)).isEmpty(), "set-up");
        QVERIFY(run.sim->setStalled(kAccount, QStringLiteral("停滞课"), true));
        QVERIFY(startOnCourseList(run));
        QTRY_COMPARE(run.userCount("playClicks"), 1);

        QTRY_VERIFY_WITH_TIMEOUT(run.rig->countStatus(kReopened) >= 1, kRunMs);
        QTRY_VERIFY(!run.rig->courses().cycle().tickRunning());
        QCOMPARE(run.rig->countStatus(kReopened), 1);
        QCOMPARE(run.userCount("playClicks"), 2);

        QVERIFY(run.sim->setStalled(kAccount, QStringLiteral("停滞课"), false));
        QTRY_COMPARE_WITH_TIMEOUT(run.rig->courses().session().mode, StudyMode::SingleCourse, kRunMs);
        QCOMPARE(run.progress(QStringLiteral("停滞课")), 100);
        QVERIFY(run.beatOnlyFrom(frame));
    }

    void noPlayLinkIsAFault_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("success");
        QTest::newRow("reopening a stalled course") << "reopen" << kReopened;
        QTest::newRow("switching to the next course") << "switch" << kSwitched;
    }

    // A list whose course has no "播放" link to click (the word is there,
    // so the page is still the list): nothing is opened, and the tick says
    // so and counts as a fault, not as a success. Once the link is back the
    // next tick opens the course.
    void noPlayLinkIsAFault()
    {
        QFETCH(QString, path);
        QFETCH(QString, success);
        Run run;
        const QString first = QStringLiteral("课程甲");
        const QString next = path == QLatin1String("reopen") ? first : QStringLiteral("课程乙");
        QJsonArray courses { course(first, 1) };
        if (next != first)
            courses.append(course(next, 1, 0, { { QStringLiteral("playLink"), false } }));
        QVERIFY2(run.begin(scenario(courses)).isEmpty(), "set-up");
        if (path == QLatin1String("reopen"))
            QVERIFY(run.sim->setStalled(kAccount, first, true));
        QVERIFY(startOnCourseList(run));
        QTRY_COMPARE(run.opens(first), 1);
        if (path == QLatin1String("reopen"))
            QCOMPARE(
                run.sim->post(QStringLiteral("/__sim/play-link?user=%1&course=%2&on=0").arg(kAccount, first)),
                200);

        QTRY_VERIFY_WITH_TIMEOUT(run.rig->countStatus(kNoPlayLink) >= 1, 2 * kRunMs);
        QCOMPARE(run.rig->countStatus(success), 0);
        QCOMPARE(run.opens(next), next == first ? 1 : 0);
        HistoryStore history(HistoryStore::pathIn(run.rig->dataDir()), HistoryStore::Access::Read);
        const QList<HistoryRun> runs = history.runs();
        QCOMPARE(runs.size(), 1);
        int faults = 0;
        for (const HistoryEvent& e : history.events(runs.first().id))
            faults += e.kind == QLatin1String("fault");
        QVERIFY(faults >= 1);

        QCOMPARE(run.sim->post(QStringLiteral("/__sim/play-link?user=%1&course=%2&on=1").arg(kAccount, next)),
            200);
        if (path == QLatin1String("reopen"))
            QVERIFY(run.sim->setStalled(kAccount, first, false));
        QTRY_VERIFY_WITH_TIMEOUT(run.opens(next) >= (next == first ? 2 : 1), 2 * kRunMs);
        QTRY_COMPARE_WITH_TIMEOUT(run.progress(next), 100, 2 * kRunMs);
    }

    void startOverARunningStudy_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("No: the running study is untouched") << int(QMessageBox::No) << 2 << false;
        QTest::newRow("Yes, but the new start is refused: the running study goes on")
            << int(QMessageBox::Yes) << 2 << false;
        QTest::newRow("Yes, and the new study starts: the running one is stopped")
            << int(QMessageBox::Yes) << 1 << true;
    }

    // A mode started while another studies is asked about first; the running
    // study is thrown away only for a new one that does start.
    void startOverARunningStudy()
    {
        QFETCH(int, answer);
        QFETCH(int, mode);
        QFETCH(bool, replaced);
        Run run;
        const QString name = QStringLiteral("课程甲");
        QVERIFY2(run.begin(scenario({ course(name, 30) })).isEmpty(), "set-up");
        QVERIFY(startOnCourseList(run));
        QTRY_COMPARE(run.opens(name), 1);
        const QString question = QStringLiteral("停止当前的自动换课并开始新的吗？");
        // The window outlives this function's locals: the answerer owns what it uses.
        const auto asked = std::make_shared<int>(0);
        run.rig->window().setMessageAnswerer(
            [answer, question, asked](const QString& text) -> std::optional<QMessageBox::StandardButton> {
                if (text != question)
                    return std::nullopt;
                ++*asked;
                return QMessageBox::StandardButton(answer);
            });
        QCOMPARE(run.rig->start(mode), replaced);
        QCOMPARE(*asked, 1);
        CourseAutomation& courses = run.rig->courses();
        QVERIFY(courses.isStudying());
        QVERIFY(courses.cycle().isOn());
        QCOMPARE(courses.session().mode, StudyMode::UnfinishedCourses);
        QCOMPARE(courses.session().courseName, name);
        HistoryStore history(HistoryStore::pathIn(run.rig->dataDir()), HistoryStore::Access::Read);
        const QList<HistoryRun> runs = history.runs();
        QCOMPARE(runs.size(), replaced ? 2 : 1);
        QVERIFY(!runs.constLast().ended());
        if (replaced) {
            QCOMPARE(runs.first().how, QStringLiteral("stopped: a new mode was started"));
            QTRY_COMPARE(run.opens(name), 2);
        }
        // Either way a study goes on: the course is credited.
        const int before = run.progress(name);
        QTRY_VERIFY_WITH_TIMEOUT(run.progress(name) > before, kRunMs);
    }

    // A 600-minute course moves one percent every six portal minutes, so its
    // text stands still at one tick in two or three: a crediting player all
    // the same, never closed.
    void longCourseIsNotReopenedWhileCrediting()
    {
        Run run;
        QVERIFY2(run.begin(scenario({ course(QStringLiteral("长课"), 600, 10) }), 600).isEmpty(), "set-up");
        QVERIFY(startOnCourseList(run));
        QTRY_COMPARE(run.opens(QStringLiteral("长课")), 1);

        QTRY_VERIFY_WITH_TIMEOUT(run.rig->countStatus(kGoesOn) >= 7, 4 * kRunMs);
        QTRY_VERIFY(!run.rig->courses().cycle().tickRunning());
        QCOMPARE(run.opens(QStringLiteral("长课")), 1);
        QCOMPARE(run.rig->countStatus(kReopened), 0);
        // Credited all along: some four to five percent in seven ticks.
        QVERIFY2(run.progress(QStringLiteral("长课")) >= 13,
            qPrintable(QString::number(run.progress(QStringLiteral("长课")))));
    }

    // The same course stalled: reopened once its text has stood still for one
    // and a half percents' time (nine portal minutes), not at the first tick.
    void longCourseStalledIsReopenedAfterItsPercentTime()
    {
        Run run;
        QVERIFY2(run.begin(scenario({ course(QStringLiteral("长课"), 600, 10) }), 600).isEmpty(), "set-up");
        QVERIFY(run.sim->setStalled(kAccount, QStringLiteral("长课"), true));
        QVERIFY(startOnCourseList(run));
        QTRY_COMPARE(run.opens(QStringLiteral("长课")), 1);
        const double openedAt
            = run.course(QStringLiteral("长课")).value(QStringLiteral("lastOpenAt")).toDouble();

        QTRY_COMPARE_WITH_TIMEOUT(run.opens(QStringLiteral("长课")), 2, 2 * kRunMs);
        const double reopenedAt
            = run.course(QStringLiteral("长课")).value(QStringLiteral("lastOpenAt")).toDouble();
        // The specified rule reopens at the first tick, some five minutes in.
        QVERIFY2(reopenedAt - openedAt >= 7 * 60, qPrintable(QString::number(reopenedAt - openedAt)));
        QVERIFY(reopenedAt - openedAt <= 20 * 60);
        QTRY_VERIFY(run.rig->countStatus(kReopened) >= 1);
        const QStringList statuses = run.rig->statuses();
        QVERIFY(statuses.mid(0, statuses.indexOf(kReopened)).count(kGoesOn) >= 1);
    }

    // With quick switching on, what the portal shows between two ticks is
    // acted on before the tick that would have found it: a finished course,
    // a stall (the tick after the stall began still finds the text recent),
    // a session that ended. The texts and waits that follow are the tick's own.
    void quickSwitchActsBetweenTicks_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("quickStatus");
        QTest::addColumn<QString>("thenStatus");
        QTest::addColumn<int>("ticksBetween");
        QTest::newRow("course done") << "done" << kQuickDone << QStringLiteral("自动换课成功。") << 0;
        QTest::newRow("course stalled") << "stall" << kQuickStall << kReopened << 1;
        QTest::newRow("session ended")
            << "expire" << QStringLiteral("快速换课：用户已被退出，立即刷新选课页面重新登陆。")
            << QStringLiteral("用户被退出，软件尝试重新自动登陆，请耐心等候。") << 0;
    }

    void quickSwitchActsBetweenTicks()
    {
        QFETCH(QString, event);
        QFETCH(QString, quickStatus);
        QFETCH(QString, thenStatus);
        QFETCH(int, ticksBetween);
        Run run;
        const QString first = QStringLiteral("课程甲");
        const QString second = QStringLiteral("课程乙");
        QVERIFY2(startQuick(run, first, second), "set-up");
        // Right after a tick: the next one is most of an interval away.
        QTRY_VERIFY_WITH_TIMEOUT(
            run.rig->countStatus(kGoesOn) >= 1 && !run.rig->courses().cycle().tickRunning(), 2 * kRunMs);
        const int before = int(run.rig->statuses().size());
        if (event == QLatin1String("done"))
            QVERIFY(run.sim->setProgress(kAccount, first, 100));
        else if (event == QLatin1String("stall"))
            QVERIFY(run.sim->setStalled(kAccount, first, true));
        else
            QVERIFY(run.sim->expire(kAccount));

        QTRY_VERIFY_WITH_TIMEOUT(run.rig->statuses().mid(before).contains(thenStatus), 2 * kRunMs);
        const QStringList after = run.rig->statuses().mid(before);
        const int quick = int(after.indexOf(quickStatus));
        QVERIFY2(quick >= 0, qPrintable(after.join(QLatin1Char('\n'))));
        QVERIFY(after.indexOf(thenStatus) > quick);
        QVERIFY2(
            after.mid(0, quick).count(kReload) <= ticksBetween, qPrintable(after.join(QLatin1Char('\n'))));
        if (event == QLatin1String("done")) {
            QTRY_COMPARE(run.opens(second), 1);
            const double doneAt = run.course(first).value(QStringLiteral("completedAt")).toDouble();
            const double nextAt = run.course(second).value(QStringLiteral("lastOpenAt")).toDouble();
            // The tick would come some three minutes later, and then wait a minute.
            QVERIFY2(nextAt - doneAt < 150, qPrintable(QString::number(nextAt - doneAt)));
        } else if (event == QLatin1String("stall")) {
            QCOMPARE(run.opens(first), 2);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(run.userCount("loginsOk"), 2, kRunMs);
        }
    }

    // A course that ends while a tick waits its minute on the list: the list
    // on show predates the end, so without the looks the tick would read it
    // as going on. A look ends the pause, and the list is read anew.
    void quickSwitchEndsTheTicksPauseOnAFinishedCourse()
    {
        Run run;
        const QString first = QStringLiteral("课程甲");
        const QString second = QStringLiteral("课程乙");
        QVERIFY2(startQuick(run, first, second), "set-up");
        QTRY_VERIFY_WITH_TIMEOUT(run.rig->countStatus(kGoesOn) >= 1, 2 * kRunMs);
        const int before = int(run.rig->statuses().size());
        QTRY_VERIFY_WITH_TIMEOUT(run.rig->statuses().mid(before).contains(kReload), 2 * kRunMs);
        QVERIFY(run.sim->setProgress(kAccount, first, 100));

        const QString switched = QStringLiteral("自动换课成功。");
        QTRY_VERIFY_WITH_TIMEOUT(run.rig->statuses().mid(before).contains(switched), 2 * kRunMs);
        QStringList after = run.rig->statuses().mid(before);
        after = after.mid(after.indexOf(kReload));
        QVERIFY2(after.indexOf(kQuickDone) > 0 && after.indexOf(kQuickDone) < after.indexOf(switched),
            qPrintable(after.join(QLatin1Char('\n'))));
        // Neither the stale list read as going on, nor a second tick.
        QVERIFY2(!after.mid(0, after.indexOf(switched)).contains(kGoesOn),
            qPrintable(after.join(QLatin1Char('\n'))));
        QCOMPARE(after.mid(0, after.indexOf(switched)).count(kReload), 1);
        QTRY_COMPARE(run.opens(second), 1);

        // The next course's text is timed from the list read after the cut and
        // from its player's start, not from the tick's start a minute before:
        // the looks let its first percents come without reopening it.
        QTRY_VERIFY_WITH_TIMEOUT(run.progress(second) >= 3, kRunMs);
        QCOMPARE(run.opens(second), 1);
        QVERIFY(!run.rig->statuses().mid(before).contains(kQuickStall));
    }

    void sessionExpiredMidRunIsLoggedInAgain_data()
    {
        QTest::addColumn<int>("listDelayMs");
        QTest::newRow("list answers at once") << 0;
        // After the re-login tab 0 shows the portal's home page until the list
        // has come: read then, its greeting without a course table would pass
        // for a list with every course done.
        QTest::newRow("list slower than the wait after the re-login") << 30000;
    }

    void sessionExpiredMidRunIsLoggedInAgain()
    {
        QFETCH(int, listDelayMs);
        Run run;
        QJsonObject root = QJsonDocument::fromJson(
            scenario({ course(QStringLiteral("课程甲"), 1), course(QStringLiteral("课程乙"), 1) }))
                               .object();
        if (listDelayMs > 0)
            root.insert(QStringLiteral("faults"),
                QJsonObject { { QStringLiteral("slow"),
                    QJsonArray { QJsonObject { { QStringLiteral("path"), kCoursesPath },
                        { QStringLiteral("delayMs"), listDelayMs } } } } });
        QVERIFY2(run.begin(QJsonDocument(root).toJson(QJsonDocument::Compact)).isEmpty(), "set-up");
        QVERIFY(startOnCourseList(run));
        QTRY_VERIFY_WITH_TIMEOUT(run.progress(QStringLiteral("课程甲")) > 0, kRunMs);
        QVERIFY(run.sim->expire(kAccount));

        QTRY_COMPARE_WITH_TIMEOUT(run.rig->courses().session().mode, StudyMode::SingleCourse, kRunMs);
        QCOMPARE(run.userCount("loginsOk"), 2);
        QVERIFY(
            run.rig->statuses().contains(QStringLiteral("用户被退出，软件尝试重新自动登陆，请耐心等候。")));
        QCOMPARE(run.progress(QStringLiteral("课程甲")), 100);
        QCOMPARE(run.progress(QStringLiteral("课程乙")), 100);
    }

    // One re-login fails (the password is wrong for a while): tab 0 goes to the
    // learner's own login address, and the next tick reads the course list
    // again instead of taking the login page for an empty list.
    void failedReloginThenStudiesOn()
    {
        Run run;
        QVERIFY2(
            run.begin(scenario({ course(QStringLiteral("课程甲"), 2), course(QStringLiteral("课程乙"), 1) }))
                .isEmpty(),
            "set-up");
        // The learner's address differs from the portal/host setting's login page.
        const QString learnerLogin = run.sim->url(QStringLiteral("/portal/login.action?from=learner"));
        QCOMPARE(run.rig->data.store().update(QStringLiteral("学员"),
                     [&] {
                         Learner l = run.rig->data.store().find(QStringLiteral("学员")).value;
                         l.url = learnerLogin;
                         return l;
                     }()),
            StoreStatus::Ok);
        QVERIFY(startOnCourseList(run));
        QTRY_VERIFY_WITH_TIMEOUT(run.progress(QStringLiteral("课程甲")) > 0, kRunMs);
        QCOMPARE(run.sim->post(QStringLiteral("/__sim/password?user=zhang&password=changed")), 200);
        QVERIFY(run.sim->expire(kAccount));

        QTRY_VERIFY_WITH_TIMEOUT(run.rig->countStatus(kReloginFailed) >= 1, kRunMs);
        QTRY_COMPARE_WITH_TIMEOUT(run.rig->window().tabs().url(0), learnerLogin, 30000);
        QCOMPARE(run.sim->post(QStringLiteral("/__sim/password?user=zhang&password=secret")), 200);

        QTRY_COMPARE_WITH_TIMEOUT(run.rig->courses().session().mode, StudyMode::SingleCourse, kRunMs);
        QCOMPARE(run.progress(QStringLiteral("课程甲")), 100);
        QCOMPARE(run.progress(QStringLiteral("课程乙")), 100);
        QCOMPARE(run.rig->statuses().last(), kStopped);
    }

    // A course list answered with 500 for three ticks: each tick says so and
    // the next one tries again; the run ends only when the courses are done.
    void courseListFaultsAreRetried()
    {
        Run run;
        QVERIFY2(run.begin(scenario({ course(QStringLiteral("课程一"), 3) })).isEmpty(), "set-up");
        QSignalSpy ended(&run.rig->courses(), &CourseAutomation::runEnded);
        QVERIFY(startOnCourseList(run));
        QCOMPARE(run.sim->post(QStringLiteral("/__sim/error?path=/portal/courses.action&status=500&times=3")),
            200);

        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 2 * kRunMs);
        QCOMPARE(ended.first().first().value<RunEnd>(), RunEnd::RanOut);
        QCOMPARE(run.progress(QStringLiteral("课程一")), 100);
        QVERIFY(run.rig->countStatus(kNoList) >= 1);
        QCOMPARE(run.rig->statuses().last(), kStopped);
    }

    // A course list that stays broken for the give-up time ends the run with
    // its own status, never with the "time exceeded" one.
    void persistentFaultGivesUp()
    {
        Run run;
        QVERIFY2(run.begin(scenario({ course(QStringLiteral("课程一"), 60) })).isEmpty(), "set-up");
        run.rig->courses().cycle().setGiveUpMs(2 * StudyCycle::IntervalMs);
        QSignalSpy ended(&run.rig->courses(), &CourseAutomation::runEnded);
        QVERIFY(startOnCourseList(run));
        QCOMPARE(run.sim->post(QStringLiteral("/__sim/error?path=/portal/courses.action&status=500")), 200);

        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kRunMs);
        QCOMPARE(ended.first().first().value<RunEnd>(), RunEnd::GaveUp);
        QCOMPARE(run.rig->courses().session().mode, StudyMode::SingleCourse);
        QVERIFY(!run.rig->statuses().contains(kStopped));
        QVERIFY(run.rig->statuses().last().contains(QStringLiteral("停止挂机")));
        QCOMPARE(run.rig->window().tabs().count(), 1);
        QVERIFY(run.progress(QStringLiteral("课程一")) < 100);
    }

    void playerClosedByHandIsOpenedAgain()
    {
        Run run;
        QVERIFY2(run.begin(scenario({ course(QStringLiteral("长课"), 2) })).isEmpty(), "set-up");
        QVERIFY(startOnCourseList(run));
        QTRY_COMPARE(run.userCount("playClicks"), 1);
        run.rig->window().tabs().closeSecondTab();

        QTRY_COMPARE_WITH_TIMEOUT(run.userCount("playClicks"), 2, kRunMs);
        QVERIFY(run.rig->statuses().contains(QStringLiteral("开始自动换课。")));
        QTRY_COMPARE_WITH_TIMEOUT(run.rig->courses().session().mode, StudyMode::SingleCourse, kRunMs);
        QCOMPARE(run.progress(QStringLiteral("长课")), 100);
    }

    void stoppedRunOpensNothingMore()
    {
        Run run;
        QVERIFY2(run.begin(scenario({ course(QStringLiteral("长课"), 30) })).isEmpty(), "set-up");
        QVERIFY(startOnCourseList(run));
        QTRY_COMPARE(run.userCount("playClicks"), 1);
        CourseAutomation& courses = run.rig->courses();
        QVERIFY(courses.isStudying());

        courses.stop(QStringLiteral("closed by the test"));
        QVERIFY(!courses.isStudying());
        QVERIFY(!courses.cycle().isOn());
        QCOMPARE(courses.session().mode, StudyMode::SingleCourse);
        // A running study would open the closed player again at its next tick.
        run.rig->window().tabs().closeSecondTab();
        QTest::qWait(3 * int(StudyCycle::IntervalMs * kScale));
        QCOMPARE(run.userCount("playClicks"), 1);
    }

    void startKCPressesTheStartLinksThePlayerHas_data()
    {
        QTest::addColumn<QJsonArray>("startLinks");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<int>("pauses");
        QTest::newRow("play, enter and text") << QJsonArray { "play", "enter", "text" } << 3 << 3;
        QTest::newRow("only 进入课程") << QJsonArray { "text" } << 1 << 1;
        QTest::newRow("none") << QJsonArray {} << 0 << 1;
    }

    void startKCPressesTheStartLinksThePlayerHas()
    {
        QFETCH(QJsonArray, startLinks);
        QFETCH(int, clicks);
        QFETCH(int, pauses);
        Run run;
        const QJsonObject extra { { QStringLiteral("startLinks"), startLinks } };
        QVERIFY2(run.begin(scenario({ course(QStringLiteral("课"), 30, 0, extra) })).isEmpty(), "set-up");
        QVERIFY(startOnCourseList(run));
        run.rig->courses().cycle().switchOff();
        QTRY_COMPARE(run.userCount("playClicks"), 1);
        QTRY_COMPARE(run.userCount("startClicks"), clicks);
        QTest::qWait(1000);
        QCOMPARE(run.userCount("startClicks"), clicks);
        // One pause after the play link, one per image link of the player.
        QCOMPARE(run.rig->countStatus(QStringLiteral("软件暂停10秒，请耐心等候。")), pauses);
        QCOMPARE(
            run.rig->statuses().last(), QStringLiteral("系统已进入自动换课1学习所有“未完成课程”的模式。"));
    }
};

KOVREL_GUI_TEST_MAIN(TestStudyMode1)
#include "tst_study_mode1.moc"
