// Course-page reading, the player monitor's markers and the refusals of
// auto-switch 1, on small fixture pages in the real embedded browser.
#include "support/CourseRig.h"

#include "browser/PageBridge.h"
#include "browser/TabHost.h"
#include "browser/WebPage.h"
#include "core/Guard.h"
#include "courses/CourseAutomation.h"
#include "courses/CoursePage.h"
#include "courses/PlayerMonitor.h"
#include "courses/StudyCycle.h"
#include "support/FixtureServer.h"
#include "support/GuiTestMain.h"
#include "ui/MainWindow.h"
#include "ui/StudyPanel.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// Each test function, and each row of a data-driven one, runs between its own init() and
// cleanup(), so tabs, session and log lines do not carry over. Tests that must click a dialog
// start the automation detached and watch m_started; the others wait for the start directly.
class TestCoursePages : public QObject {
    Q_OBJECT

    std::unique_ptr<FixtureServer> m_server;
    // Declared after the server and so destroyed before it, in the same order as cleanup() does
    // it: the browser lets go of its pages while the server still exists.
    std::unique_ptr<CourseRig> m_rig;
    // Empty while a start is still under way, then its result. This keeps "not finished" apart
    // from "refused", and it has to be reset before a second start in the same test.
    std::optional<bool> m_started;

    // Lets a test go on while the start is held up by a dialog. The coroutine writes to this
    // object when it resumes, so the test has to see m_started filled before it ends.
    QCoro::Task<> startInto(StudyMode mode) { m_started = co_await m_rig->courses().start(mode); }

    QString page(const QString& name) const { return m_server->url(name).toString(); }

    // Opens the player fixture `name` in tab 1 as the portal does, through a new-window link.
    bool openPlayer(const QString& name)
    {
        // The marker "noframe" is itself the name of one of the player fixtures, so its appearance
        // shows that the text of the link list has arrived.
        if (!m_rig->open(page(QStringLiteral("launch.html")), QStringLiteral("noframe")))
            return false;
        const auto links = QCoro::waitFor(m_rig->window().page().links(0));
        // A failed reading of the links clicks nothing. The position in the list is also the link
        // number handed to clickLink(), so the list must not be filtered or sorted before this
        // loop.
        for (int i = 0; links && i < links->size(); ++i) {
            if (links->at(i).text == name)
                QCoro::waitFor(m_rig->window().page().clickLink(0, {}, i));
        }
        // The player counts as open in stages: a second tab exists, its text names the player, its
        // number of frames is known, and the first frame, if there is one, has content. Stopping
        // at an earlier stage would let a test look for markers in a frame that is still empty.
        return QTest::qWaitFor(
            [&] {
                if (m_rig->window().tabs().count() < 2)
                    return false;
                const auto text = QCoro::waitFor(m_rig->window().page().pageText(1));
                const auto frames = QCoro::waitFor(m_rig->window().page().embeddedCount(1));
                // A frame count that could not be read is not the same as zero. The first means
                // try again; the second is a valid page without frames, such as the "noframe"
                // fixture, and ends the wait below.
                if (!text || !text->contains(QStringLiteral("播放器")) || !frames)
                    return false;
                if (*frames == 0)
                    return true;
                // The frame's own document, not the empty one it starts with.
                const auto frameHtml = QCoro::waitFor(m_rig->window().page().bodyHtml(1, FramePath(1, 0)));
                return frameHtml && !frameHtml->trimmed().isEmpty();
            },
            20000);
    }

private slots:
    void init()
    {
        // The server has to be up first, because its host and port become the portal host the rig
        // is built with.
        m_server = std::make_unique<FixtureServer>(QStringLiteral(KOVREL_TEST_DATA "/courses"));
        QVERIFY(m_server->start());
        const QUrl root = m_server->url(QString());
        m_rig = std::make_unique<CourseRig>(QStringLiteral("%1:%2").arg(root.host()).arg(root.port()), 0.01);
        m_started.reset();
        // The rig's own monitor is stopped so that it does not count seconds or change the panel
        // alongside the checks a test makes by hand. It also gives the refusal tests a known
        // start: when they find the monitor running afterwards, the start has turned it on.
        m_rig->courses().monitor().setRunning(false);
    }

    void cleanup()
    {
        m_rig.reset();
        m_server.reset();
    }

    // The expected value is the number of the course table on the page, or -1 for none. The two -1
    // rows keep apart a page with tables but no fitting heading and a page without tables.
    void courseTableRule_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("marker");
        QTest::addColumn<int>("table");
        QTest::newRow("heading in row 0, not exact, blanks around, a later copy")
            << "tables.html" << QStringLiteral("课程一") << 2;
        QTest::newRow("no table with the heading in row 1")
            << "tables-none.html" << QStringLiteral("课程一") << -1;
        QTest::newRow("no table at all") << "launch.html" << QStringLiteral("noframe") << -1;
    }

    void courseTableRule()
    {
        QFETCH(QString, file);
        QFETCH(QString, marker);
        QFETCH(int, table);
        QVERIFY(m_rig->open(page(file), marker));
        CoursePage course(m_rig->window().page());
        QCOMPARE(QCoro::waitFor(course.findCourseTable(0)), table);
    }

    // An empty player name means that no second tab is opened. studyMode is a position in the
    // test's list of modes, and modeText is checked only where the panel is expected to stay
    // visible.
    void monitorMarkers_data()
    {
        QTest::addColumn<QString>("player");
        QTest::addColumn<int>("studyMode");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("modeText");
        QTest::addColumn<QString>("courseName");
        const QString single = QStringLiteral("单课程学习模式 【注意：此模式下不会自动换课】");
        const QString unknown = QStringLiteral("当前为单课程学习模式，课程名未知。");
        const QString before = QStringLiteral("课程一");
        QTest::newRow("one tab only") << QString() << 0 << false << QString() << before;
        QTest::newRow("frame with myFlash") << "flash" << 0 << true << single << unknown;
        QTest::newRow("frame with both introductions") << "intro" << 0 << true << single << unknown;
        QTest::newRow("teacher only, page has the leave prompt")
            << "prompt" << 0 << true << single << unknown;
        // These two rows each hold half of a sign: the teacher heading without the prompt, and the
        // prompt without a frame. Neither may count as a player, and the panel must keep its
        // seconds, course name and mode text.
        QTest::newRow("teacher only, no prompt") << "plain" << 0 << false << QString() << before;
        QTest::newRow("prompt but no frame") << "noframe" << 0 << false << QString() << before;
        QTest::newRow("mode 1 keeps the course name")
            << "flash" << 1 << true << QStringLiteral("自动换课1学习模式【自动换所有“未完成课程”】")
            << before;
        QTest::newRow("mode 2 keeps the course name")
            << "intro" << 2 << true << QStringLiteral("自动换课2学习模式【自动换“我的专题班”课程】")
            << before;
    }

    void monitorMarkers()
    {
        QFETCH(QString, player);
        QFETCH(int, studyMode);
        QFETCH(bool, shown);
        QFETCH(QString, modeText);
        QFETCH(QString, courseName);
        // Without a player the test stays with tab 0 alone, which must be enough for the monitor
        // to hide the panel.
        if (!player.isEmpty())
            QVERIFY(openPlayer(player));
        StudyPanel& panel = m_rig->window().studyPanel();
        // The panel starts visible, at 5 seconds and with a course name, so that each effect
        // shows: hiding it, adding a second or replacing the name. From a hidden or blank panel
        // some failures would look like success.
        panel.setSeconds(5);
        panel.setCourseName(QStringLiteral("课程一"));
        panel.show();
        StudySession session;
        session.mode
            = QList { StudyMode::SingleCourse, StudyMode::UnfinishedCourses, StudyMode::SpecialClass }.at(
                studyMode);
        // This monitor works on the test's own session, so the study mode can be set without
        // starting the automation. It is stopped at once, which leaves the single check() below as
        // the one that counts.
        PlayerMonitor monitor(m_rig->workspace(), session, panel, m_rig->courses().presence());
        monitor.setRunning(false);
        // A check that finds no player must leave the mode text as it was, so the text is noted
        // before the check and compared afterwards.
        const QString modeBefore = panel.findChild<QLabel*>(QStringLiteral("pnl_ts_stuMode"))->text();

        QCoro::waitFor(monitor.check());
        QCOMPARE(panel.isVisible(), shown);
        // One check that sees the player adds one second, from 5 to 6. Without a player the count
        // stays at 5.
        QCOMPARE(panel.seconds(), shown ? 6 : 5);
        QCOMPARE(panel.courseName(), courseName);
        const QString modeAfter = panel.findChild<QLabel*>(QStringLiteral("pnl_ts_stuMode"))->text();
        QCOMPARE(modeAfter, shown ? modeText : modeBefore);
    }

    void studySecondsFollowTheClock()
    {
        QVERIFY(openPlayer(QStringLiteral("flash")));
        m_rig->clock.setTimeScale(0.1); // a study second is 100 ms
        StudyPanel& panel = m_rig->window().studyPanel();
        panel.setSeconds(0);
        StudySession session;
        PlayerMonitor monitor(m_rig->workspace(), session, panel, m_rig->courses().presence());
        monitor.setRunning(false);

        // Started before the first check, so its span covers the whole time the monitor can have
        // counted. That makes it usable for the upper limit below.
        QElapsedTimer whole;
        whole.start();
        QCoro::waitFor(monitor.check());
        QCOMPARE(panel.seconds(), 1);
        // Checks that wait on a slow page come seldom; the seconds between them still count.
        QTest::qWait(1500);
        QCoro::waitFor(monitor.check());
        // At 100 ms a second, the 1500 ms wait is worth 15 seconds on top of the first one, so at
        // least 16 are due. The upper limit follows the time really spent: after 1700 ms it is 1 +
        // 17 = 18, so a slow machine does not fail the test.
        QVERIFY2(panel.seconds() >= 1 + 15 && panel.seconds() <= 1 + whole.elapsed() / 100,
            qPrintable(QString::number(panel.seconds())));

        // Time without a player is not study time.
        m_rig->window().tabs().closeSecondTab();
        QTRY_COMPARE(m_rig->window().tabs().count(), 1);
        // This check sees no player, which ends the counted span. Opening the player again takes
        // many scaled seconds, yet the next check may add just one, as a first check does.
        QCoro::waitFor(monitor.check());
        const int before = panel.seconds();
        QVERIFY(openPlayer(QStringLiteral("flash")));
        QCoro::waitFor(monitor.check());
        QCOMPARE(panel.seconds(), before + 1);
    }

    // Message box and status line are checked separately because their wording can differ: in the
    // first row the status goes on with a further clause that the message lacks. In the second row
    // both are the same.
    void autoSwitch1Refusals_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("marker");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("status");
        QTest::newRow("page without the course markers")
            << "plain.html" << QStringLiteral("欢迎您")
            << QStringLiteral("当前页面没有在有课程选择的页面，请先进入有课程选择的页面。")
            << QStringLiteral(
                   "当前页面没有在有课程选择的页面，请先进入有课程选择的页面，再使用自动换课功能。");
        QTest::newRow("markers but no course rows")
            << "no-rows.html" << QStringLiteral("学习进度")
            << QStringLiteral("当前“未完成课程”中没有课程要学习，请查一下是不是全部学完了。")
            << QStringLiteral("当前“未完成课程”中没有课程要学习，请查一下是不是全部学完了。");
    }

    void autoSwitch1RefusedWhenThePageStopsAnswering()
    {
        QVERIFY(m_rig->open(page(QStringLiteral("one-course.html")), QStringLiteral("35%")));
        m_rig->courses().setAnswers(DialogAnswers {});
        // Detached, because the start stays suspended until the dialog is answered, and it is this
        // test that clicks the button. Waiting for it here would never reach the click.
        Guard::detach(startInto(StudyMode::UnfinishedCourses), QStringLiteral("test start"));
        auto* speed = m_rig->window().findChild<QDialog*>(QStringLiteral("Tfrm_TSForm"));
        QTRY_VERIFY(speed && speed->isVisible());
        QCOMPARE(m_rig->courses().session().courseName, QStringLiteral("课程一"));
        // The course page hangs while the user reads the warning.
        QSignalSpy hangs(m_rig->window().tabs().page(0), &QWebEnginePage::titleChanged);
        // The title is changed first and the 12 s loop is put off to a later turn of the page, so
        // the change can be reported before the page stops responding. The spy above is already
        // listening by then, so the signal cannot be missed, and the click comes after the script
        // has run.
        m_rig->window().tabs().page(0)->runJavaScript(
            QStringLiteral("document.title = 'hangs'; setTimeout(function () { var t = Date.now(); while "
                           "(Date.now() - t < 12000) {} }, 0);"));
        QVERIFY(hangs.wait(30000));
        QTest::mouseClick(speed->findChild<QPushButton*>(QStringLiteral("btn_OK")), Qt::LeftButton);

        // The click lets the start go on to a page that is busy and does not answer. The start has
        // to end by itself with a refusal, within 30 s of real time.
        QTRY_VERIFY_WITH_TIMEOUT(m_started.has_value(), 30000);
        QVERIFY(!*m_started);
        QCOMPARE(m_rig->messages().last(),
            QStringLiteral("当前页面没有在“未完成课程”选择的页面，请先进入有课程选择的页面。"));
        QCOMPARE(m_rig->statuses().last(),
            QStringLiteral(
                "当前页面没有在“未完成课程”选择的页面，请先进入有课程选择的页面，再使用自动换课功能。"));
        // A refused start falls back to single-course mode with the cycle off and the monitor
        // running, the same end state as in autoSwitch1Refusals().
        QCOMPARE(m_rig->courses().session().mode, StudyMode::SingleCourse);
        QVERIFY(!m_rig->courses().cycle().isOn());
        QVERIFY(m_rig->courses().monitor().isRunning());
    }

    void commandLineAnswersHoldForTheScriptedStartOnly()
    {
        QVERIFY(m_rig->open(page(QStringLiteral("one-course.html")), QStringLiteral("35%")));
        // Someone is at the window: the standing answers are the dialogs themselves.
        m_rig->courses().setAnswers(DialogAnswers {});
        DialogAnswers scripted;
        scripted.scripted = true;
        scripted.netSpeed = 2;
        auto* speed = m_rig->window().findChild<QDialog*>(QStringLiteral("Tfrm_TSForm"));
        QVERIFY(speed);
        bool shownDuringScript = false;
        // The lambda captures nothing and takes what it needs as parameters. Parameters are kept
        // in the coroutine's frame, while captures would be gone with the temporary lambda at the
        // end of this statement, long before the coroutine resumes.
        Guard::detach(
            [](TestCoursePages* self, DialogAnswers answers) -> QCoro::Task<> {
                self->m_started
                    = co_await self->m_rig->courses().startAnswered(StudyMode::UnfinishedCourses, answers);
            }(this, scripted),
            QStringLiteral("scripted start"));
        QVERIFY(QTest::qWaitFor(
            [&] {
                // The dialog is looked at on every poll and a sighting is kept, since it could be
                // closed again by the time the start has finished.
                shownDuringScript = shownDuringScript || speed->isVisible();
                return m_started.has_value();
            },
            60000));
        QVERIFY(!shownDuringScript);
        m_rig->courses().stop(QStringLiteral("test"));

        // A later press of the button asks again.
        m_started.reset();
        // This start goes through start(), not startAnswered(), so it shows whether the scripted
        // answers were dropped after the first run: the dialog must appear and wait for a click.
        Guard::detach(startInto(StudyMode::UnfinishedCourses), QStringLiteral("button start"));
        QTRY_VERIFY_WITH_TIMEOUT(speed->isVisible(), 30000);
        QTest::mouseClick(speed->findChild<QPushButton*>(QStringLiteral("btn_OK")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(m_started.has_value(), 60000);
    }

    void autoSwitch1Refusals()
    {
        QFETCH(QString, file);
        QFETCH(QString, marker);
        QFETCH(QString, message);
        QFETCH(QString, status);
        QVERIFY(m_rig->open(page(file), marker));
        // The cycle is switched on beforehand, so finding it off at the end shows that the refusal
        // itself switched it off.
        m_rig->courses().cycle().switchOn();
        QVERIFY(!m_rig->start(1));
        QCOMPARE(m_rig->messages().last(), message);
        QCOMPARE(m_rig->statuses().last(), status);
        QCOMPARE(m_rig->courses().session().mode, StudyMode::SingleCourse);
        QVERIFY(!m_rig->courses().cycle().isOn());
        QVERIFY(m_rig->courses().monitor().isRunning());
        // After a refusal the button must be usable, so that the user can go to the right page and
        // try again.
        QVERIFY(m_rig->window().findChild<QWidget*>(QStringLiteral("Btn_cdfk"))->isEnabled());
    }
};

KOVREL_GUI_TEST_MAIN(TestCoursePages)
#include "tst_coursepages.moc"
