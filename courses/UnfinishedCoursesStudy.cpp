/*
 * Studies the unfinished courses listed in tab 0 by working on the first course row until the list
 * runs out. Starting checks the page and that row, records both in the shared session and opens
 * the first play link. Each later tick reads the reloaded list and compares its first row with the
 * session, then keeps the player going, reopens it or moves on to the next course. Read and open
 * failures in a tick become a fault that leaves the run for the next tick, while an empty list
 * ends it. The session must be updated in step with the tabs, because the next tick decides from
 * it.
 */
#include "courses/UnfinishedCoursesStudy.h"

#include "browser/PageBridge.h"
#include "browser/TabHost.h"
#include "core/AppLog.h"
#include "core/Clock.h"
#include "core/Guard.h"
#include "core/NetworkWait.h"
#include "core/Shell.h"
#include "core/StudyDisplay.h"
#include "courses/CourseOpener.h"
#include "courses/NetSpeedDialog.h"
#include "courses/StudyEvents.h"
#include "courses/StudySession.h"
#include "portal/LoginFlow.h"

namespace {

// Used when the first course cannot be opened. QT_TRANSLATE_NOOP only marks the text for
// extraction and yields it unchanged, so the shell is handed the source text.
const QString kNotCoursePageMessage = QStringLiteral(
    QT_TRANSLATE_NOOP("Log", "当前页面没有在“未完成课程”选择的页面，请先进入有课程选择的页面。"));
const QString kNotCoursePageStatus = QStringLiteral(QT_TRANSLATE_NOOP(
    "Log", "当前页面没有在“未完成课程”选择的页面，请先进入有课程选择的页面，再使用自动换课功能。"));

// All three words must be present: a page with both column titles but no "播放" does not count as a
// course list.
bool showsCourseList(const QString& text)
{
    return text.contains(QStringLiteral("课件名称")) && text.contains(QStringLiteral("学习进度"))
        && text.contains(QStringLiteral("播放"));
}

} // namespace

UnfinishedCoursesStudy::UnfinishedCoursesStudy(Workspace workspace, StudySession& session,
    StudyDisplay& display, CourseOpener& opener, NetSpeedDialog& netSpeed, const DialogAnswers& answers,
    StudyEvents& events)
    : m_ws(workspace)
    , m_session(session)
    , m_display(display)
    , m_opener(opener)
    , m_netSpeed(netSpeed)
    , m_answers(answers)
    , m_events(events)
    , m_page(workspace.page)
{
}

// ---- start

QCoro::Task<bool> UnfinishedCoursesStudy::start()
{
    m_ws.shell.setStatusFailed(false);
    // The buttons stay disabled across the waits below. Each early return has gone through
    // refuse(), which enables them again and sets the mode back; the successful path enables them
    // itself.
    m_ws.shell.setButtonsEnabled(false);
    m_session.mode = StudyMode::UnfinishedCourses;
    // GCC 12 cannot resume a co_await inside ||, && or ?: reliably: each stands alone.
    const bool pageRefused = co_await refusedByPage();
    if (pageRefused)
        co_return false;
    const bool noCourse = co_await refusedWithoutCourse();
    if (noCourse)
        co_return false;
    // Taken only after both checks have let the start go on, so a start refused by them leaves the
    // earlier address in place.
    m_session.courseListAddress = m_ws.tabs.url(0);
    m_ws.tabs.closeSecondTab();
    // Awaited before the play link is used, so no course is opened until the dialog is done.
    co_await m_netSpeed.ask(m_answers);
    const bool opened = co_await openFirstCourse();
    if (!opened)
        co_return false;
    m_ws.shell.setStatus(
        QStringLiteral(QT_TRANSLATE_NOOP("Log", "系统已进入自动换课1学习所有“未完成课程”的模式。")));
    m_session.mode = StudyMode::UnfinishedCourses;
    m_ws.shell.setButtonsEnabled(true);
    co_return true;
}

// The texts are taken by value, so the coroutine's own frame holds them while the message is
// awaited. Only the mode, status and buttons are set here; a course name, progress or list address
// already recorded by the start stays in the session.
QCoro::Task<> UnfinishedCoursesStudy::refuse(QString message, QString status)
{
    // The mode and the buttons change only after this wait, so a new start is not offered while
    // the message is pending.
    co_await m_ws.shell.showMessage(MessageIcon::None, message);
    m_ws.shell.setStatus(status);
    m_session.mode = StudyMode::SingleCourse;
    m_ws.shell.setButtonsEnabled(true);
}

// True means that the start must stop and that the user has already been told why.
QCoro::Task<bool> UnfinishedCoursesStudy::refusedByPage()
{
    // An unset value means that no text could be had, which lets the start go on; an empty text
    // that was read lacks the expected words and is refused.
    std::optional<QString> text;
    try {
        text = co_await m_ws.page.pageText(0);
    } catch (const PageError&) {
        Guard::logError(QStringLiteral("Btn_cdfkClick: page check"), std::current_exception(), &m_ws.tabs);
    }
    // Without a document the check is skipped, as the page may still be on its way.
    if (!text || showsCourseList(*text))
        co_return false;
    co_await refuse(QStringLiteral(QT_TRANSLATE_NOOP(
                        "Log", "当前页面没有在有课程选择的页面，请先进入有课程选择的页面。")),
        QStringLiteral(QT_TRANSLATE_NOOP(
            "Log", "当前页面没有在有课程选择的页面，请先进入有课程选择的页面，再使用自动换课功能。")));
    co_return true;
}

// Also records the first course as the one being studied, so the first tick has a name and a
// progress to compare with.
QCoro::Task<bool> UnfinishedCoursesStudy::refusedWithoutCourse()
{
    // Stays 0 when no table is found or the count fails, and the check below then treats the list
    // as run out. If only a cell read fails, the count is kept and the start goes on.
    int rows = 0;
    try {
        const int table = co_await m_page.findCourseTable(0);
        if (table >= 0)
            rows = co_await m_ws.page.tableRowCount(0, table);
        if (!CourseRules::runOut(rows)) {
            // Row 2 is the first course row, with the name in column 0 and the progress in column
            // 4; readFirstRow() reads the same cells.
            const QString name = co_await m_page.cellText(0, table, 2, 0);
            m_display.setCourseName(name);
            m_session.courseName = name;
            const QString progress = co_await m_page.cellText(0, table, 2, 4);
            m_session.restartProgress(progress, m_ws.clock.now());
        }
    } catch (const PageError&) {
        Guard::logError(QStringLiteral("Btn_cdfkClick: first course"), std::current_exception(), &m_ws.tabs);
    }
    // Checked outside the try block because the refusal has to be awaited, and C++ allows no
    // co_await inside a catch handler.
    if (!CourseRules::runOut(rows))
        co_return false;
    const QString text = QStringLiteral(
        QT_TRANSLATE_NOOP("Log", "当前“未完成课程”中没有课程要学习，请查一下是不是全部学完了。"));
    co_await refuse(text, text);
    co_return true;
}

QCoro::Task<bool> UnfinishedCoursesStudy::openFirstCourse()
{
    // Opened and NoPlayLink both let the start go on; any other outcome is told to the user and
    // unsets the mode.
    const OpenOutcome outcome = co_await m_opener.openFirstPlayLink(
        OpenWait::tenSeconds(), QStringLiteral("Btn_cdfkClick: opening the course"));
    // The page check saw "播放" in its text: a start goes on as it always has, and the first tick tells.
    if (outcome == OpenOutcome::Opened || outcome == OpenOutcome::NoPlayLink)
        co_return true;
    co_await refuse(kNotCoursePageMessage, kNotCoursePageStatus);
    co_return false;
}

// ---- study ticks

QCoro::Task<TickOutcome> UnfinishedCoursesStudy::tick(qint64 startedAt, bool stallSeen)
{
    // A negative index means that no course table was found. The page text is read only in that
    // case, to tell a finished list from a faulty page.
    const int table = co_await m_page.findCourseTable(0);
    bool faulty = false;
    if (table < 0) {
        const bool portalPage = co_await showsPortalPage();
        faulty = !portalPage;
    }
    if (faulty) {
        // An error page, a portal that is down or a list still loading: not
        // a list whose courses are all done.
        AppLog::instance().note(&m_ws.tabs,
            QStringLiteral("FKTimerTimer: tab 0 shows no course table (%1)").arg(m_ws.tabs.url(0)));
        m_ws.shell.setStatusFailed(true);
        m_ws.shell.setStatus(QStringLiteral(
            QT_TRANSLATE_NOOP("Log", "刷新后的页面不是课程列表（网络或网站出错），等待下一次自动换课。")));
        co_return TickOutcome::Fault;
    }
    int rows = 0;
    try {
        // Without a table the count stays 0: the portal's own page was recognised above, so this
        // leads to the end of the run and not to a fault.
        if (table >= 0)
            rows = co_await m_ws.page.tableRowCount(0, table);
    } catch (const PageError&) {
        Guard::logError(
            QStringLiteral("FKTimerTimer: counting the course rows"), std::current_exception(), &m_ws.tabs);
        m_ws.shell.setStatusFailed(true);
        m_ws.shell.setStatus(QStringLiteral(
            QT_TRANSLATE_NOOP("Log", "自动换课时刷新读取课程信息出现异常出错。等待下一次自动换课。")));
        co_return TickOutcome::Fault;
    }
    if (CourseRules::runOut(rows)) {
        // finishRun() includes a wait, so RunEnded reaches the caller only after the final status
        // has been shown for a while.
        co_await finishRun();
        m_ws.tabs.closeSecondTab();
        co_return TickOutcome::RunEnded;
    }
    // A first row that cannot be read is opened all the same, as the next course.
    const std::optional<CourseRules::CourseRow> first = co_await readFirstRow(table);
    // When the row could not be read, the session keeps its old name and progress, no event is
    // sent, and control goes straight to opening the first play link.
    if (first) {
        emit m_events.coursesRead({ { first->name, first->progress, true } });
        switch (
            CourseRules::unfinishedStep(*first, m_session, m_ws.tabs.count() >= 2, startedAt, stallSeen)) {
        case CourseRules::UnfinishedStep::GoOn:
            m_ws.shell.setStatus(QStringLiteral(QT_TRANSLATE_NOOP("Log", "继续学习中。")));
            // With "40" last seen new at 240000, a tick whose list was asked for at 480000 leaves
            // that time alone if it reads "40" again, so the stall keeps growing; reading "42"
            // moves it to 480000.
            m_session.noteProgress(first->progress, startedAt);
            m_ws.tabs.setCurrentIndex(1);
            co_return TickOutcome::GoesOn;
        case CourseRules::UnfinishedStep::Reopen: {
            // Sent before the attempt, so receivers hear of it even when the reopening then fails.
            // The progress time is restarted beforehand too, and a failed attempt therefore also
            // begins a new stall period.
            emit m_events.courseReopened(first->name);
            // A reopened player needs its own while before its text can move.
            m_session.restartProgress(first->progress, startedAt);
            const bool reopened = co_await reopen();
            co_return reopened ? TickOutcome::GoesOn : TickOutcome::Fault;
        }
        case CourseRules::UnfinishedStep::Switch:
            m_ws.shell.setStatus(QStringLiteral(QT_TRANSLATE_NOOP("Log", "开始自动换课。")));
            // Must come before the session takes the new name, since the event carries the old
            // one. A switch that lands on a row of the same name is not reported.
            if (first->name != m_session.courseName)
                emit m_events.courseSwitched(m_session.courseName, first->name);
            m_ws.tabs.closeSecondTab();
            m_opener.showCourse(first->name);
            // The session names the new course before it is opened. If a move from A to B fails to
            // open, the tick faults, and the next one compares the first row with B, so the move
            // is not reported twice.
            m_session.courseName = first->name;
            m_session.restartProgress(first->progress, startedAt);
            m_opener.restartStudySeconds();
            break;
        }
    }
    // Reached after a switch and also when the first row was unreadable; the other two steps have
    // already returned.
    const bool opened = co_await openNextCourse();
    if (!opened)
        co_return TickOutcome::Fault;
    m_ws.shell.setStatusFailed(false);
    m_ws.shell.setStatus(QStringLiteral(QT_TRANSLATE_NOOP("Log", "自动换课成功。")));
    co_return TickOutcome::GoesOn;
}

QCoro::Task<bool> UnfinishedCoursesStudy::showsPortalPage()
{
    // The portal lists no table once every course is done; its own page
    // still greets the learner, which no error page or half-loaded page does.
    std::optional<QString> text;
    try {
        text = co_await m_ws.page.pageText(0);
    } catch (const PageError&) {
        Guard::logError(QStringLiteral("FKTimerTimer: reading the course list page"),
            std::current_exception(), &m_ws.tabs);
    }
    // An unreadable text gives false, so the tick reports a fault and does not mistake the failure
    // for a finished list.
    co_return text&& LoginFlow::showsUserGreeting(*text);
}

// Gives a complete row or none: if the name is read but the progress fails, the name is dropped as
// well.
QCoro::Task<std::optional<CourseRules::CourseRow>> UnfinishedCoursesStudy::readFirstRow(int table)
{
    try {
        CourseRules::CourseRow row;
        row.name = co_await m_page.cellText(0, table, 2, 0);
        row.progress = co_await m_page.cellText(0, table, 2, 4);
        co_return row;
    } catch (const PageError&) {
        Guard::logError(
            QStringLiteral("FKTimerTimer: reading the first course"), std::current_exception(), &m_ws.tabs);
    }
    co_return std::nullopt;
}

QCoro::Task<bool> UnfinishedCoursesStudy::reopen()
{
    // The stalled player is dealt with before the link is opened again, so the two steps must keep
    // this order.
    co_await m_opener.closeStalledPlayer();
    const OpenOutcome outcome = co_await m_opener.openFirstPlayLink(
        OpenWait::tenSeconds(), QStringLiteral("FKTimerTimer: reopening the course"));
    if (outcome == OpenOutcome::NoPlayLink) {
        tellNoPlayLink();
        co_return false;
    }
    m_ws.shell.setStatus(outcome == OpenOutcome::Opened
            ? QStringLiteral(QT_TRANSLATE_NOOP("Log", "学习进度没有增加，软件尝试关闭并重新进入学习成功。"))
            : QStringLiteral(QT_TRANSLATE_NOOP(
                "Log", "学习进度没有增加，软件尝试关闭并重新进入学习失败,等待下一次尝试换课。")));
    // A missing play link has already returned with its own message; any other failure gives false
    // here, which the tick turns into a fault.
    co_return outcome == OpenOutcome::Opened;
}

QCoro::Task<bool> UnfinishedCoursesStudy::openNextCourse()
{
    // Success is left for the tick to announce, while both kinds of failure set their own status
    // here before returning false.
    const OpenOutcome outcome = co_await m_opener.openFirstPlayLink(
        OpenWait::network(12000), QStringLiteral("FKTimerTimer: opening the course"));
    if (outcome == OpenOutcome::Opened)
        co_return true;
    if (outcome == OpenOutcome::NoPlayLink) {
        tellNoPlayLink();
        co_return false;
    }
    m_ws.shell.setStatusFailed(true);
    m_ws.shell.setStatus(
        QStringLiteral(QT_TRANSLATE_NOOP("Log", "自动换课出现异常错误，自动换课失败。等待下一次自动换课")));
    co_return false;
}

// Shared by reopen() and openNextCourse(), which both return false afterwards so that the tick
// ends as a fault.
void UnfinishedCoursesStudy::tellNoPlayLink()
{
    // Nothing was clicked, so nothing was opened: a fault of the tick, tried again at the next.
    AppLog::instance().note(
        &m_ws.tabs, QStringLiteral("FKTimerTimer: tab 0 has no play link (%1)").arg(m_ws.tabs.url(0)));
    m_ws.shell.setStatusFailed(true);
    m_ws.shell.setStatus(QStringLiteral(
        QT_TRANSLATE_NOOP("Log", "课程页面上没有“播放”链接，没有打开课程。等待下一次自动换课。")));
}

QCoro::Task<> UnfinishedCoursesStudy::finishRun()
{
    m_ws.shell.setStatusFailed(true);
    m_ws.shell.setStatus(QStringLiteral(QT_TRANSLATE_NOOP("Log", "已经是最后一门课程了，自动换课程失败！")));
    // The session goes back to studying by hand before the wait below, so whoever reads it
    // meanwhile no longer sees this mode.
    m_session.mode = StudyMode::SingleCourse;
    m_display.setStudyShown(false);
    m_ws.shell.setStatus(QStringLiteral(QT_TRANSLATE_NOOP("Log", "已超过规定学习时间，停止挂机。")));
    // Closes the second tab only when exactly two are open; the tick asks for it again after the
    // wait, whatever the count.
    if (m_ws.tabs.count() == 2)
        m_ws.tabs.closeSecondTab();
    co_await m_ws.clock.delay(1000);
}

// ---- re-login

QCoro::Task<bool> UnfinishedCoursesStudy::returnAfterRelogin()
{
    // This mode takes no steps of its own to get back to its list, so it never reports a failure.
    co_return true;
}

QCoro::Task<> UnfinishedCoursesStudy::waitAfterRelogin()
{
    // Awaited to its end, which holds back the tick's reading of the page after the new login.
    co_await m_ws.waits.announceAndWait(
        10000, QStringLiteral(QT_TRANSLATE_NOOP("Log", "用户被退出，软件重新自动登陆成功，")));
}
