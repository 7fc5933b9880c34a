// Auto-switch 2 run end to end against veltrano-sim: the ticked courses of
// one special class, in list order, proven by what the simulator credited.
#include "support/StudyRun.h"

#include "browser/TabHost.h"
#include "courses/CourseAutomation.h"
#include "courses/CourseList.h"
#include "courses/StudyCycle.h"
#include "support/GuiTestMain.h"
#include "ui/MainWindow.h"
#include "ui/StudyPanel.h"

#include <QSignalSpy>
#include <QTest>

using namespace StudyRun;

namespace {

const QString kClassesPath = QStringLiteral("/portal/classes.action");
const QString kReopened = QStringLiteral("学习进度没有增加，软件尝试关闭并重新进入学习成功。");
constexpr int kRunMs = 120000;
// Quick looks come every 30 portal seconds: a scale at which one is a
// noticeable real time apart from the next on a busy machine.
constexpr double kQuickScale = 0.05;

QJsonObject specialClass(const QString& name, const QJsonArray& courses)
{
    return { { QStringLiteral("name"), name }, { QStringLiteral("courses"), courses } };
}

} // namespace

class TestStudyMode2 : public QObject {
    Q_OBJECT

private:
    bool startOnClasses(Run& run, int specialClass, QList<int> ticks)
    {
        DialogAnswers answers;
        answers.scripted = true;
        answers.specialClassIndex = specialClass - 1;
        answers.allCourses = ticks.isEmpty();
        answers.courses = ticks;
        run.rig->courses().setAnswers(answers);
        if (!run.rig->open(run.sim->url(kClassesPath), QStringLiteral("我的专题班"))) {
            qWarning("the class list did not open");
            return false;
        }
        const bool started = run.rig->start(2);
        if (!started)
            qWarning().noquote() << "not started; statuses and messages:" << run.rig->statuses()
                                 << run.rig->messages();
        return started;
    }

private slots:
    void tickedCoursesInOrderSkippingUntickedAndFinished_data()
    {
        QTest::addColumn<PlayerFrame>("frame");
        QTest::newRow("player frame on the portal") << PlayerFrame::OnPortal;
        QTest::newRow("player frame on a second origin") << PlayerFrame::SecondOrigin;
    }

    void tickedCoursesInOrderSkippingUntickedAndFinished()
    {
        QFETCH(PlayerFrame, frame);
        Run run;
        const QJsonArray other { course(QStringLiteral("别班课"), 1) };
        const QJsonArray chosen { course(QStringLiteral("已学完"), 1, 100),
            course(QStringLiteral("第一门"), 1), course(QStringLiteral("不选"), 1),
            course(QStringLiteral("第二门"), 1, 10) };
        QVERIFY2(run.begin(scenario({},
                               { specialClass(QStringLiteral("一班"), other),
                                   specialClass(QStringLiteral("二班"), chosen) },
                               frame))
                     .isEmpty(),
            "set-up");
        QSignalSpy ended(&run.rig->courses(), &CourseAutomation::runEnded);
        QVERIFY(startOnClasses(run, 2, { 1, 2, 4 }));
        const CourseList& list = run.rig->courses().courseList();
        QCOMPARE(list.count(), 4);
        QCOMPARE(list.linkCount(), 4);
        QCOMPARE(list.gridCell(3, 0), QStringLiteral("第二门"));
        QCOMPARE(run.rig->courses().session().courseIndex, 1);
        QCOMPARE(run.rig->courses().session().courseName, QStringLiteral("第一门"));

        // After the first course, the unticked one is passed over for the next ticked one.
        QTRY_VERIFY_WITH_TIMEOUT(run.rig->courses().session().courseIndex == 3
                && run.rig->courses().session().lastProgress == QStringLiteral("10%"),
            kRunMs);
        QTRY_VERIFY_WITH_TIMEOUT(ended.count() >= 1, kRunMs);
        QCOMPARE(run.progress(QStringLiteral("第一门")), 100);
        QCOMPARE(run.progress(QStringLiteral("第二门")), 100);
        QCOMPARE(run.course(QStringLiteral("不选")).value(QStringLiteral("creditedSeconds")).toDouble(), 0.0);
        QCOMPARE(
            run.course(QStringLiteral("别班课")).value(QStringLiteral("creditedSeconds")).toDouble(), 0.0);
        QVERIFY(run.beatOnlyFrom(frame));
        // Once every ticked course is done the run ends as auto-switch 1's
        // does, and stays ended: no tick after it claims to study or ends it again.
        QCOMPARE(ended.count(), 1);
        QCOMPARE(ended.first().first().value<RunEnd>(), RunEnd::RanOut);
        QCOMPARE(run.rig->courses().session().mode, StudyMode::SingleCourse);
        QVERIFY(!run.rig->courses().isStudying());
        QCOMPARE(run.rig->window().tabs().count(), 1);
        const QString stopped = QStringLiteral("已超过规定学习时间，停止挂机。");
        QCOMPARE(run.rig->countStatus(stopped), 1);
        const int reloads = run.hits(QStringLiteral("/portal/class.action"));
        QTest::qWait(3 * int(StudyCycle::IntervalMs * kScale));
        QCOMPARE(ended.count(), 1);
        QCOMPARE(run.rig->countStatus(stopped), 1);
        QCOMPARE(run.hits(QStringLiteral("/portal/class.action")), reloads);
    }

    void guardedPlayersCredit_data()
    {
        QTest::addColumn<QJsonObject>("player");
        QTest::addColumn<PlayerFrame>("frame");
        QTest::newRow("a question every half minute, frame on the portal")
            << guardedPlayer({}, 0.5) << PlayerFrame::OnPortal;
        QTest::newRow("every guard at once, frame on a second origin") << guardedPlayer(
            { QStringLiteral("media"), QStringLiteral("trusted"), QStringLiteral("visible"),
                QStringLiteral("pause") },
            0.5) << PlayerFrame::SecondOrigin;
    }

    // The players of a special class guard as those of the course list may:
    // the class's courses are credited to their end without a reopen.
    void guardedPlayersCredit()
    {
        QFETCH(QJsonObject, player);
        QFETCH(PlayerFrame, frame);
        Run run;
        const QJsonArray chosen { course(QStringLiteral("守卫一"), 1, 0, player),
            course(QStringLiteral("守卫二"), 1, 0, player) };
        QVERIFY2(run.begin(scenario({}, { specialClass(QStringLiteral("一班"), chosen) }, frame)).isEmpty(),
            "set-up");
        QVERIFY(startOnClasses(run, 1, {}));
        QTRY_VERIFY_WITH_TIMEOUT(
            run.progress(QStringLiteral("守卫一")) == 100 && run.progress(QStringLiteral("守卫二")) == 100,
            2 * kRunMs);
        QCOMPARE(run.playerEvents("refused"), 0);
        QCOMPARE(run.playerEvents("untrusted"), 0);
        QCOMPARE(run.playerEvents("hidden"), 0);
        QCOMPARE(run.userCount("hiddenBeats"), 0);
        QCOMPARE(run.playerEvents("left"), 0);
        QVERIFY(run.playerEvents("answered") >= 1);
        QVERIFY(run.playerEvents("answered") >= run.playerEvents("asked") - 2);
        QVERIFY(run.beatOnlyFrom(frame));
        QCOMPARE(run.opens(QStringLiteral("守卫一")), 1);
        QCOMPARE(run.opens(QStringLiteral("守卫二")), 1);
        QCOMPARE(run.rig->countStatus(kReopened), 0);
    }

    void stalledCourseIsOpenedTwiceInOneTick()
    {
        Run run;
        QVERIFY2(run
                     .begin(scenario({},
                         { specialClass(QStringLiteral("一班"), {}),
                             specialClass(QStringLiteral("二班"), { course(QStringLiteral("停滞课"), 1) }) }))
                     .isEmpty(),
            "set-up");
        QVERIFY(run.sim->setStalled(kAccount, QStringLiteral("停滞课"), true));
        QVERIFY(startOnClasses(run, 2, {}));
        QCOMPARE(run.rig->courses().session().courseIndex, 0);
        QTRY_COMPARE(run.userCount("playClicks"), 1);

        QTRY_VERIFY_WITH_TIMEOUT(run.rig->countStatus(kReopened) >= 1, kRunMs);
        QTRY_VERIFY(!run.rig->courses().cycle().tickRunning());
        QTRY_COMPARE(run.userCount("playClicks"), 3);
        QCOMPARE(run.rig->window().studyPanel().courseName(), QStringLiteral("停滞课"));
        QVERIFY(run.rig->statuses().indexOf(kReopened) < run.rig->statuses().size() - 1);

        QVERIFY(run.sim->setStalled(kAccount, QStringLiteral("停滞课"), false));
        QTRY_COMPARE_WITH_TIMEOUT(run.progress(QStringLiteral("停滞课")), 100, kRunMs);
    }

    // One percent of a 600-minute class course takes six portal minutes: the
    // ticks that find its text as it was leave its crediting player alone.
    void longCourseIsNotReopenedWhileCrediting()
    {
        Run run;
        const QJsonArray courses { course(QStringLiteral("长课"), 600, 10) };
        QVERIFY2(run.begin(scenario({},
                               { specialClass(QStringLiteral("一班"), {}),
                                   specialClass(QStringLiteral("二班"), courses) }),
                        600)
                     .isEmpty(),
            "set-up");
        QVERIFY(startOnClasses(run, 2, {}));
        QTRY_COMPARE(run.opens(QStringLiteral("长课")), 1);

        const QString goesOn = QStringLiteral("课程未完，继续学习。");
        QTRY_VERIFY_WITH_TIMEOUT(run.rig->countStatus(goesOn) >= 7, 4 * kRunMs);
        QTRY_VERIFY(!run.rig->courses().cycle().tickRunning());
        QCOMPARE(run.opens(QStringLiteral("长课")), 1);
        QCOMPARE(run.rig->countStatus(kReopened), 0);
        QVERIFY2(run.progress(QStringLiteral("长课")) >= 13,
            qPrintable(QString::number(run.progress(QStringLiteral("长课")))));
    }

    void quickSwitchActsBetweenTicks_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("quickStatus");
        QTest::newRow("course done") << "done"
                                     << QStringLiteral("快速换课：当前课程已学完，立即刷新选课页面换课。");
        QTest::newRow("course stalled")
            << "stall" << QStringLiteral("快速换课：学习进度长时间没有增加，立即刷新选课页面重新进入学习。");
        QTest::newRow("session ended")
            << "expire" << QStringLiteral("快速换课：用户已被退出，立即刷新选课页面重新登陆。");
    }

    // The quick look reads the class's course list fetched aside, by the row
    // of the course being studied, and acts before the next tick.
    void quickSwitchActsBetweenTicks()
    {
        QFETCH(QString, event);
        QFETCH(QString, quickStatus);
        Run run;
        const QString first = QStringLiteral("班课甲");
        const QString second = QStringLiteral("班课乙");
        const QJsonArray chosen { course(first, 45), course(second, 45) };
        QVERIFY2(run.begin(scenario({},
                               { specialClass(QStringLiteral("一班"), {}),
                                   specialClass(QStringLiteral("二班"), chosen) }),
                        45, kQuickScale)
                     .isEmpty(),
            "set-up");
        run.rig->courses().cycle().setQuickSwitch(true);
        QVERIFY(startOnClasses(run, 2, {}));
        const QString goesOn = QStringLiteral("课程未完，继续学习。");
        const QString reload = QStringLiteral("刷新第一页面的选课页面，暂停60秒，请耐心等候。");
        QTRY_VERIFY_WITH_TIMEOUT(
            run.rig->countStatus(goesOn) >= 1 && !run.rig->courses().cycle().tickRunning(), 2 * kRunMs);
        const int before = int(run.rig->statuses().size());
        if (event == QLatin1String("done"))
            QVERIFY(run.sim->setProgress(kAccount, first, 100));
        else if (event == QLatin1String("stall"))
            QVERIFY(run.sim->setStalled(kAccount, first, true));
        else
            QVERIFY(run.sim->expire(kAccount));

        QTRY_VERIFY_WITH_TIMEOUT(run.rig->statuses().mid(before).contains(quickStatus), 2 * kRunMs);
        const QStringList after = run.rig->statuses().mid(before);
        // A stall is seen only once the text stood still for its time: one tick may come first.
        const int ticksBefore = int(after.mid(0, int(after.indexOf(quickStatus))).count(reload));
        QVERIFY2(ticksBefore <= (event == QLatin1String("stall") ? 1 : 0),
            qPrintable(after.join(QLatin1Char('\n'))));
        if (event == QLatin1String("done")) {
            QTRY_COMPARE_WITH_TIMEOUT(run.opens(second), 1, kRunMs);
            const double doneAt = run.course(first).value(QStringLiteral("completedAt")).toDouble();
            const double nextAt = run.course(second).value(QStringLiteral("lastOpenAt")).toDouble();
            QVERIFY2(nextAt - doneAt < 150, qPrintable(QString::number(nextAt - doneAt)));
        } else if (event == QLatin1String("stall")) {
            QTRY_VERIFY_WITH_TIMEOUT(run.opens(first) >= 2, kRunMs);
            QCOMPARE(run.opens(second), 0);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(run.userCount("loginsOk"), 2, kRunMs);
            // Back in the class, on the same course, crediting again.
            const double credited = run.course(first).value(QStringLiteral("creditedSeconds")).toDouble();
            QTRY_VERIFY_WITH_TIMEOUT(
                run.course(first).value(QStringLiteral("creditedSeconds")).toDouble() > credited, kRunMs);
            QCOMPARE(run.rig->courses().session().mode, StudyMode::SpecialClass);
        }
    }

    void sessionExpiredMidRunReentersTheClass()
    {
        Run run;
        const QJsonArray chosen { course(QStringLiteral("班课甲"), 1), course(QStringLiteral("班课乙"), 1) };
        QVERIFY2(run.begin(scenario({},
                               { specialClass(QStringLiteral("一班"), {}),
                                   specialClass(QStringLiteral("二班"), chosen) }))
                     .isEmpty(),
            "set-up");
        QSignalSpy ended(&run.rig->courses(), &CourseAutomation::runEnded);
        QVERIFY(startOnClasses(run, 2, {}));
        QTRY_VERIFY_WITH_TIMEOUT(run.progress(QStringLiteral("班课甲")) > 0, kRunMs);
        QVERIFY(run.sim->expire(kAccount));

        QTRY_VERIFY_WITH_TIMEOUT(ended.count() >= 1, kRunMs);
        QCOMPARE(run.userCount("loginsOk"), 2);
        QVERIFY(
            run.rig->statuses().contains(QStringLiteral("用户被退出，软件尝试重新自动登陆，请耐心等候。")));
        QCOMPARE(run.progress(QStringLiteral("班课甲")), 100);
        QCOMPARE(run.progress(QStringLiteral("班课乙")), 100);
    }

    // One re-login fails (wrong password for a while): the next tick must
    // log in once, re-enter the class and study, not log in on every tick.
    void failedReloginThenStudiesOn()
    {
        Run run;
        const QJsonArray chosen { course(QStringLiteral("班课甲"), 2), course(QStringLiteral("班课乙"), 1) };
        QVERIFY2(
            run.begin(scenario({}, { specialClass(QStringLiteral("一班"), chosen) })).isEmpty(), "set-up");
        QSignalSpy ended(&run.rig->courses(), &CourseAutomation::runEnded);
        QVERIFY(startOnClasses(run, 1, {}));
        QTRY_VERIFY_WITH_TIMEOUT(run.progress(QStringLiteral("班课甲")) > 0, kRunMs);
        QCOMPARE(run.sim->post(QStringLiteral("/__sim/password?user=zhang&password=changed")), 200);
        QVERIFY(run.sim->expire(kAccount));
        QTRY_VERIFY_WITH_TIMEOUT(
            run.rig->countStatus(QStringLiteral("用户被退出，软件尝试重新自动登陆失败。等待下一次自动登陆。"))
                >= 1,
            kRunMs);
        QCOMPARE(run.sim->post(QStringLiteral("/__sim/password?user=zhang&password=secret")), 200);

        QTRY_VERIFY_WITH_TIMEOUT(ended.count() >= 1, 2 * kRunMs);
        QCOMPARE(ended.first().first().value<RunEnd>(), RunEnd::RanOut);
        QCOMPARE(run.progress(QStringLiteral("班课甲")), 100);
        QCOMPARE(run.progress(QStringLiteral("班课乙")), 100);
        // The first login, the restored one; none on the ticks after it.
        QCOMPARE(run.userCount("loginsOk"), 2);
    }

    // A class page that keeps failing gives the run up after the give-up
    // time; a scripted run that cannot study must end.
    void persistentFaultGivesUp()
    {
        Run run;
        const QJsonArray chosen { course(QStringLiteral("班课甲"), 60) };
        QVERIFY2(
            run.begin(scenario({}, { specialClass(QStringLiteral("一班"), chosen) })).isEmpty(), "set-up");
        run.rig->courses().cycle().setGiveUpMs(2 * StudyCycle::IntervalMs);
        QSignalSpy ended(&run.rig->courses(), &CourseAutomation::runEnded);
        QVERIFY(startOnClasses(run, 1, {}));
        QCOMPARE(run.sim->post(QStringLiteral("/__sim/error?path=/portal/class.action&status=500")), 200);

        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kRunMs);
        QCOMPARE(ended.first().first().value<RunEnd>(), RunEnd::GaveUp);
        QCOMPARE(run.rig->courses().session().mode, StudyMode::SingleCourse);
        QCOMPARE(run.rig->window().tabs().count(), 1);
    }

    void startRefusedOrCancelled_data()
    {
        QTest::addColumn<QList<int>>("ticks");
        QTest::addColumn<int>("progress");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("status");
        QTest::newRow("cancelled: nothing ticked")
            << QList<int> { 9 } << 0 << QStringLiteral("您已取消了自动换课模式。")
            << QStringLiteral("您已取消了自动换课模式。");
        QTest::newRow("all chosen at 100%")
            << QList<int> {} << 100 << QStringLiteral("您选定的所有课都已全部到100%")
            << QStringLiteral("您选定的所有课都已全部到100%。");
    }

    void startRefusedOrCancelled()
    {
        QFETCH(QList<int>, ticks);
        QFETCH(int, progress);
        QFETCH(QString, message);
        QFETCH(QString, status);
        Run run;
        const QJsonArray chosen { course(QStringLiteral("甲"), 1, progress),
            course(QStringLiteral("乙"), 1, progress) };
        QVERIFY2(
            run.begin(scenario({}, { specialClass(QStringLiteral("一班"), chosen) })).isEmpty(), "set-up");
        QVERIFY(!startOnClasses(run, 1, ticks));
        QCOMPARE(run.rig->messages().last(), message);
        QCOMPARE(run.rig->statuses().last(), status);
        QCOMPARE(run.rig->courses().session().mode, StudyMode::SingleCourse);
        QVERIFY(!run.rig->courses().cycle().isOn());
        QVERIFY(run.rig->window().findChild<QWidget*>(QStringLiteral("BitBtn2"))->isEnabled());
        QCOMPARE(run.userCount("playClicks"), 0);
    }

    void classBeyondTheListIsNamed_data()
    {
        QTest::addColumn<int>("listed");
        QTest::addColumn<int>("chosen");
        QTest::newRow("one class, the third chosen") << 1 << 3;
        QTest::newRow("two classes, the fifth chosen") << 2 << 5;
    }

    void classBeyondTheListIsNamed()
    {
        QFETCH(int, listed);
        QFETCH(int, chosen);
        Run run;
        QJsonArray classes;
        for (int i = 1; i <= listed; ++i)
            classes.append(
                specialClass(QStringLiteral("班%1").arg(i), { course(QStringLiteral("课%1").arg(i), 1) }));
        QVERIFY2(run.begin(scenario({}, classes)).isEmpty(), "set-up");
        QVERIFY(!startOnClasses(run, chosen, {}));
        // The usual refusal first, then what is wrong this time.
        const QString message
            = QStringLiteral("读取“我的专题班”课程相关信息失败。第一个网页标签必须在有课程列表的页面（看看教"
                             "程），之后再使用此功能。"
                             "您选择的是第%1个专题班，但“我的专题班”页面只列出了%2个专题班。"
                             "请重新点“自动换课2”，选择页面上列出的专题班。")
                  .arg(chosen)
                  .arg(listed);
        QCOMPARE(run.rig->messages().last(), message);
        QCOMPARE(run.rig->courses().session().mode, StudyMode::SingleCourse);
        QVERIFY(!run.rig->courses().cycle().isOn());
        QCOMPARE(run.userCount("playClicks"), 0);
    }
};

KOVREL_GUI_TEST_MAIN(TestStudyMode2)
#include "tst_study_mode2.moc"
