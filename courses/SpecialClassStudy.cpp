/*
 * Studies the courses of one special class, from the user's choices to the last course. start()
 * asks the dialogs, has the reader fetch the class's list and opens the first unfinished course;
 * each tick() then rereads the progress and lets CourseRules::classStep choose between going on,
 * reopening and opening another course. After a re-login, returnAfterRelogin() enters the class
 * again and moves its page from the second tab into tab 0. The session carries the course index,
 * the progress and the list's address from one call to the next. A start that returns false puts
 * the mode back to SingleCourse, for which StudyCycle has nothing to tick.
 */
#include "courses/SpecialClassStudy.h"

#include "browser/PageBridge.h"
#include "browser/TabHost.h"
#include "core/AppLog.h"
#include "core/Clock.h"
#include "core/Guard.h"
#include "core/NetworkWait.h"
#include "core/Shell.h"
#include "courses/ClassCourseReader.h"
#include "courses/CourseList.h"
#include "courses/CourseOpener.h"
#include "courses/CourseRules.h"
#include "courses/CourseSelectDialog.h"
#include "courses/NetSpeedDialog.h"
#include "courses/SpecialClassDialog.h"
#include "courses/StudyEvents.h"
#include "courses/StudySession.h"

#include <QUrl>

namespace {

const QString kOpenFailed = QStringLiteral(QT_TRANSLATE_NOOP("Log", "自动选择课程学习失败。"));

QString noLinkNumber(int index)
{
    return QStringLiteral("no play link number for course %1").arg(index);
}

const char* const kClassListUnread = QT_TRANSLATE_NOOP("Log",
    "读取“我的专题班”课程相关信息失败。第一个网页标签必须在有课程列表的页面（看看教程），之后再使用此功能。");

// The usual refusal, and after it what is wrong this time: alone it would
// send the user looking at the wrong page.
LogText missingClassMessage(int chosen, int listed)
{
    return LogText(kClassListUnread)
        + LogText::composed(QT_TRANSLATE_NOOP("Log",
                                "您选择的是第%1个专题班，但“我的专题班”页面只列出了%2个专题班。"
                                "请重新点“自动换课2”，选择页面上列出的专题班。"),
            QString::number(chosen), QString::number(listed));
}

} // namespace

SpecialClassStudy::SpecialClassStudy(Workspace workspace, StudySession& session, CourseList& list,
    ClassCourseReader& reader, CourseOpener& opener, SpecialClassDialogs dialogs,
    const DialogAnswers& answers, StudyEvents& events)
    : m_ws(workspace)
    , m_session(session)
    , m_list(list)
    , m_reader(reader)
    , m_opener(opener)
    , m_dialogs(dialogs)
    , m_answers(answers)
    , m_events(events)
    , m_page(workspace.page)
{
}

// ---- start

QCoro::Task<bool> SpecialClassStudy::start()
{
    // The buttons stay disabled across the dialogs and page waits below, so each way out of
    // start() has to enable them again.
    m_ws.shell.setStatusFailed(false);
    m_ws.shell.setButtonsEnabled(false);
    m_session.mode = StudyMode::SpecialClass;
    // Cleared first, so that foundAllFinished() speaks of this start and not of an earlier one.
    m_foundAllFinished = false;
    co_await m_dialogs.specialClass.ask(m_answers);
    const bool listRead = co_await m_reader.readClassCourseList();
    const std::optional<int> listed = m_reader.classesListedWithoutChoice();
    // The session's index counts from 0 and the message from 1: index 3 on a page listing two
    // classes reads as class 4 chosen, 2 listed. Without a count, the plain refusal further down
    // is used.
    if (!listRead && listed)
        co_return co_await refuse(missingClassMessage(m_session.specialClassIndex + 1, *listed));
    // Kept only after a successful read: ticks reload this address and quick looks fetch it, so it
    // has to be a page that showed the list.
    if (listRead)
        m_session.courseListAddress = m_ws.tabs.url(0);
    if (!listRead)
        co_return co_await refuse(LogText(kClassListUnread));
    const bool confirmed = co_await m_dialogs.courses.ask(m_answers);
    if (!confirmed)
        co_return co_await cancelled();
    if (m_list.count() == 0)
        co_return co_await refuse(QStringLiteral(QT_TRANSLATE_NOOP("Log", "没有课程可学习！")));
    co_await m_dialogs.netSpeed.ask(m_answers);

    const int first = m_list.nextUnfinished(0);
    // A negative index means no course is left below 100%. The flag lets a caller tell this false
    // from a refusal, a cancel or a failed opening.
    if (first < 0) {
        m_foundAllFinished = true;
        co_await m_ws.shell.showMessage(
            MessageIcon::None, QStringLiteral(QT_TRANSLATE_NOOP("Log", "您选定的所有课都已全部到100%")));
        m_ws.shell.setStatus(QStringLiteral(QT_TRANSLATE_NOOP("Log", "您选定的所有课都已全部到100%。")));
        m_ws.shell.setButtonsEnabled(true);
        m_session.mode = StudyMode::SingleCourse;
        co_return false;
    }
    m_session.courseIndex = first;
    const std::optional<int> link = m_list.linkNumber(first);
    if (!link) {
        Guard::logError(QStringLiteral("BitBtn2Click: first course"), noLinkNumber(first), &m_ws.tabs);
        co_return co_await failedToOpen();
    }
    const QString name = m_list.gridCell(first, 0);
    // Of the three outcomes only NoSuchLink ends the start. After a failed click the start still
    // counts as made, since the player may have opened.
    const OpenOutcome outcome = co_await m_opener.open(
        *link, name, OpenWait::quietTenSeconds(), QStringLiteral("BitBtn2Click: opening the course"));
    if (outcome == OpenOutcome::NoSuchLink)
        co_return co_await failedToOpen();
    if (outcome == OpenOutcome::Opened) {
        // Name and progress change only when the course did open; the time of the reading is now,
        // as no tick has begun yet.
        m_session.courseName = name;
        m_session.restartProgress(m_list.gridCell(first, 1), m_ws.clock.now());
    } else {
        co_await startPlayerAfterFailedClick();
    }
    m_ws.shell.setButtonsEnabled(true);
    m_opener.restartStudySeconds();
    co_return true;
}

// Ends a start whose list cannot be used. It returns false on every path, so start() can return
// its result directly; the status line keeps its text.
QCoro::Task<bool> SpecialClassStudy::refuse(LogText message)
{
    m_ws.shell.setButtonsEnabled(true);
    co_await m_ws.shell.showMessage(MessageIcon::None, message);
    m_session.mode = StudyMode::SingleCourse;
    co_return false;
}

// Reached when the course dialog is not confirmed. The text goes to the message box and the status
// line, without the failed mark that failedToOpen() sets.
QCoro::Task<bool> SpecialClassStudy::cancelled()
{
    const QString text = QStringLiteral(QT_TRANSLATE_NOOP("Log", "您已取消了自动换课模式。"));
    co_await m_ws.shell.showMessage(MessageIcon::Information, text);
    m_ws.shell.setStatus(text);
    m_ws.shell.setButtonsEnabled(true);
    m_session.mode = StudyMode::SingleCourse;
    co_return false;
}

QCoro::Task<bool> SpecialClassStudy::failedToOpen()
{
    m_ws.shell.setButtonsEnabled(true);
    co_await m_ws.shell.showMessage(MessageIcon::None, kOpenFailed);
    m_ws.shell.setStatusFailed(true);
    m_ws.shell.setStatus(kOpenFailed);
    m_session.mode = StudyMode::SingleCourse;
    co_return false;
}

// ---- study ticks

QCoro::Task<TickOutcome> SpecialClassStudy::tick(qint64 startedAt, bool stallSeen)
{
    // The reread comes first because the event and the decision below both work from m_list. A
    // Fault is counted by StudyCycle, which ends the run once faults have lasted too long.
    const bool reread = co_await m_reader.rereadProgress();
    if (!reread) {
        m_ws.shell.setStatus(QStringLiteral(QT_TRANSLATE_NOOP("Log", "学习专题班课程时读取课程列表失败。")));
        co_return TickOutcome::Fault;
    }
    emit m_events.coursesRead(StudyEvents::classReadings(m_list, m_session.courseIndex));
    const CourseRules::ClassDecision next
        = CourseRules::classStep(m_list, m_session, m_ws.tabs.count() >= 2, startedAt, stallSeen);
    switch (next.step) {
    case CourseRules::ClassStep::Finished:
        co_return TickOutcome::RunEnded;
    case CourseRules::ClassStep::GoOn:
        m_ws.shell.setStatus(QStringLiteral(QT_TRANSLATE_NOOP("Log", "课程未完，继续学习。")));
        // startedAt is the moment StudyCycle asked for the list, so the time spent loading it does
        // not shift the progress record.
        m_session.noteProgress(next.progress, startedAt);
        co_return TickOutcome::GoesOn;
    case CourseRules::ClassStep::Reopen: {
        // Sent before the attempt, so listeners hear of a reopening even if it then fails.
        emit m_events.courseReopened(m_list.gridCell(next.index, 0));
        // As the portal's own helper did: the stalled course is reopened, then opened once more.
        const bool reopened = co_await reopen(next.index);
        if (!reopened)
            co_return TickOutcome::Fault;
        break;
    }
    case CourseRules::ClassStep::Open:
        break;
    }
    // Reopen and Open both arrive here. After a reopen this is the second opening of the course,
    // and the one that restarts its progress in the session.
    const bool opened = co_await open(next.index, next.progress, startedAt);
    co_return opened ? TickOutcome::GoesOn : TickOutcome::Fault;
}

// Closes the stalled player before pressing the course's link again. False means there was no link
// to press, and the tick then ends as a Fault; a failed click still gives true, so that open()
// gets its turn. The session's index and progress are left to open().
QCoro::Task<bool> SpecialClassStudy::reopen(int index)
{
    co_await m_opener.closeStalledPlayer();
    const std::optional<int> link = m_list.linkNumber(index);
    if (!link) {
        Guard::logError(QStringLiteral("FKTimerTimer: choosing the special-class course"),
            noLinkNumber(index), &m_ws.tabs);
        co_return false;
    }
    const OpenOutcome outcome = co_await m_opener.open(*link, m_list.gridCell(m_session.courseIndex, 0),
        OpenWait::network(8000), QStringLiteral("FKTimerTimer: reopening the special-class course"));
    if (outcome == OpenOutcome::NoSuchLink)
        co_return false;
    if (outcome == OpenOutcome::ClickFailed) {
        m_ws.shell.setStatus(QStringLiteral(QT_TRANSLATE_NOOP(
            "Log", "学习进度没有增加，软件尝试关闭并重新进入学习失败,等待下一次尝试换课。")));
        co_await startPlayerAfterFailedClick();
    }
    m_ws.shell.setStatus(
        QStringLiteral(QT_TRANSLATE_NOOP("Log", "学习进度没有增加，软件尝试关闭并重新进入学习成功。")));
    co_return true;
}

QCoro::Task<bool> SpecialClassStudy::open(int index, QString progress, qint64 startedAt)
{
    // Compared before the index is overwritten, as the event needs both names: going from row 2 to
    // row 3 reports the two, while opening row 2 again reports nothing.
    if (index != m_session.courseIndex)
        emit m_events.courseSwitched(m_list.gridCell(m_session.courseIndex, 0), m_list.gridCell(index, 0));
    // Moved before the link is looked up, so a Fault below leaves the session on the new course.
    m_session.courseIndex = index;
    const std::optional<int> link = m_list.linkNumber(index);
    if (!link) {
        Guard::logError(QStringLiteral("FKTimerTimer: choosing the special-class course"),
            noLinkNumber(index), &m_ws.tabs);
        co_return false;
    }
    const OpenOutcome outcome = co_await m_opener.open(*link, m_list.gridCell(index, 0),
        OpenWait::network(8000), QStringLiteral("FKTimerTimer: opening the special-class course"));
    if (outcome == OpenOutcome::NoSuchLink)
        co_return false;
    // A failed click keeps the earlier progress record, yet the study seconds restart in both
    // cases.
    if (outcome == OpenOutcome::Opened) {
        m_session.restartProgress(progress, startedAt);
    } else {
        co_await startPlayerAfterFailedClick();
    }
    m_opener.restartStudySeconds();
    co_return true;
}

// The portal may have opened the player all the same: its start links are pressed anyway.
QCoro::Task<> SpecialClassStudy::startPlayerAfterFailedClick()
{
    co_await m_ws.clock.delay(1000);
    co_await m_opener.startPlayer();
}

// ---- re-login

QCoro::Task<bool> SpecialClassStudy::returnAfterRelogin()
{
    std::optional<QString> text;
    try {
        text = co_await m_ws.page.pageText(0);
    } catch (const PageError& e) {
        AppLog::instance().note(
            &m_ws.tabs, QStringLiteral("re-login, special class: %1").arg(QString::fromUtf8(e.what())));
    }
    // Three cases: a page without this text needs no re-entry and counts as success; a page with
    // it has the class entered first; an unreadable page goes straight to the second tab, in case
    // one is open.
    if (text && !text->contains(QStringLiteral("我的专题班")))
        co_return true;
    if (text)
        co_await reenterClass();
    co_return co_await takeSecondTabIntoFirst();
}

QCoro::Task<> SpecialClassStudy::reenterClass()
{
    try {
        const auto links = co_await m_ws.page.links(0);
        // No links, or none for the chosen class, gives -1; the click is then skipped, but the
        // announced wait still takes place.
        const int link = links ? CoursePage::specialClassLinkIn(*links, m_session.specialClassIndex) : -1;
        // Watched before the click, so that a load the click starts at once is not missed.
        const std::unique_ptr<LoadWatch> classPage = m_ws.tabs.watchLoad(0);
        if (link >= 0) {
            const FramePath topDocument;
            const bool clicked = co_await m_ws.page.clickLink(0, topDocument, link);
            AppLog::instance().note(&m_ws.tabs,
                QStringLiteral("re-login: link %1 (enter link %2) %3")
                    .arg(link)
                    .arg(m_session.specialClassIndex + 2)
                    .arg(clicked ? "clicked" : "gone"));
        }
        co_await m_ws.waits.announceAndWait(8000,
            QStringLiteral(QT_TRANSLATE_NOOP("Log", "帐号被退出前学习专题班，重新登陆后自动进入专题班，")));
        // Without a link nothing was clicked and no load is due, so there is none to wait for.
        if (link >= 0)
            co_await classPage->finished(TabHost::kLateLoadBoundMs);
    } catch (const PageError& e) {
        // Logged and not passed on: the caller judges by the number of tabs whether the class page
        // opened.
        AppLog::instance().note(
            &m_ws.tabs, QStringLiteral("re-login, special class: %1").arg(QString::fromUtf8(e.what())));
    }
}

QCoro::Task<bool> SpecialClassStudy::takeSecondTabIntoFirst()
{
    // With no second tab there is no page to take over; on false, StudyCycle goes back to the
    // former course list itself.
    if (m_ws.tabs.count() < 2)
        co_return false;
    // The second tab's address, not its title: tab 0 is to show the same page.
    const QString classPage = m_ws.tabs.url(1);
    // Stored for the later reloads and read while the second tab is still open, since closing it
    // would lose the address.
    m_session.courseListAddress = classPage;
    // The watch precedes navigate(), so that even a quick load is seen to end.
    const std::unique_ptr<LoadWatch> loaded = m_ws.tabs.watchLoad(0);
    m_ws.tabs.navigate(0, QUrl(classPage));
    co_await m_ws.waits.announceAndWait(4000);
    co_await loaded->finished(TabHost::kLateLoadBoundMs);
    // Closed last, once tab 0 has loaded the page or the bounded wait has run out.
    m_ws.tabs.closeSecondTab();
    co_return true;
}

QCoro::Task<> SpecialClassStudy::waitAfterRelogin()
{
    // StudyCycle calls this after sending tab 0 back to the course list, and then awaits that load
    // as well if one was started.
    co_await m_ws.waits.announceAndWait(18000);
}
