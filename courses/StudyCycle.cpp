#include "courses/StudyCycle.h"

#include "browser/TabHost.h"
#include "core/AppLog.h"
#include "core/Clock.h"
#include "core/FlagReset.h"
#include "core/Guard.h"
#include "core/NetworkWait.h"
#include "core/Shell.h"
#include "courses/QuickLook.h"
#include "courses/StudyModeRun.h"
#include "courses/StudySession.h"
#include "portal/LoginFlow.h"

#include <QCoro/QCoroSignal>
#include <QUrl>

#include <chrono>

namespace {

// A look found the current course done, between ticks or in a tick's minute on the list.
const QString kCourseDoneNow
    = QStringLiteral(QT_TRANSLATE_NOOP("Log", "快速换课：当前课程已学完，立即刷新选课页面换课。"));

} // namespace

StudyCycle::StudyCycle(Workspace workspace, LoginFlow& login, const StudySession& session,
    StudyModeRun& unfinishedCourses, StudyModeRun& specialClass, QuickLook& quickLook, QObject* parent)
    : QObject(parent)
    , m_ws(workspace)
    , m_login(login)
    , m_session(session)
    , m_unfinishedCourses(unfinishedCourses)
    , m_specialClass(specialClass)
    , m_quickLook(quickLook)
{
    m_timer.setObjectName(QStringLiteral("FKTimer"));
    m_timer.setParent(this);
    m_timer.setInterval(workspace.clock.scaled(IntervalMs));
    // A coarse timer may stretch a scaled interval by 5%, which adds up over a long run.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &StudyCycle::onTimer);
    m_quickTimer.setObjectName(QStringLiteral("quickTimer"));
    m_quickTimer.setParent(this);
    m_quickTimer.setInterval(workspace.clock.scaled(int(CourseRules::kQuickLookMs)));
    connect(&m_quickTimer, &QTimer::timeout, this, &StudyCycle::onQuickTimer);
}

void StudyCycle::setQuickSwitch(bool on)
{
    m_quickSwitch = on;
    if (!on)
        m_quickTimer.stop();
    else if (m_timer.isActive() && !m_quickTimer.isActive())
        startLooks();
}

void StudyCycle::switchOn()
{
    if (!m_timer.isActive())
        m_timer.start();
    if (m_quickSwitch && !m_quickTimer.isActive())
        startLooks();
}

void StudyCycle::startLooks()
{
    m_quickTimer.setInterval(m_ws.clock.scaled(int(CourseRules::kQuickLookMs)));
    m_quickTimer.start();
}

void StudyCycle::paceLooks()
{
    if (!m_quickTimer.isActive())
        return;
    const int interval = m_ws.clock.scaled(int(CourseRules::nextLookMs(m_session, m_ws.clock.now())));
    // A new interval restarts the timer: only a change of pace does so.
    if (interval != m_quickTimer.interval())
        m_quickTimer.setInterval(interval);
}

void StudyCycle::switchOff()
{
    m_timer.stop();
    m_quickTimer.stop();
    m_faultSince.reset();
}

void StudyCycle::onQuickTimer()
{
    // Looks are cheap and frequent: one that finds a tick or a look running just passes.
    if ((m_busy && !m_pausing) || m_looking)
        return;
    Guard::detach(quickLook(), QStringLiteral("quick look"), &m_ws.tabs);
}

QCoro::Task<> StudyCycle::quickLook()
{
    StudyModeRun* mode = runningMode();
    const bool inPause = m_pausing; // only a tick pauses, so m_busy is set too
    if ((m_busy && !inPause) || m_looking || !mode)
        co_return;
    m_looking = true;
    const FlagReset looking(this, m_looking, [this] { emit settled(); });
    const int ticksBefore = m_ticksBegun;
    const qint64 at = m_ws.clock.now();
    const CourseRules::QuickReading reading = co_await m_quickLook.look(at);
    if (inPause) {
        // The tick reads the list itself after its pause; a look only ends the
        // pause early, and notes a text that moved, which the tick's older
        // list cannot show.
        if (!m_pausing || m_ticksBegun != ticksBefore)
            co_return;
        if (reading.finding == CourseRules::QuickFinding::Finished)
            emit finishSeenInPause();
        else
            m_quickLook.note(reading, at);
        co_return;
    }
    // A tick that began meanwhile has reloaded the list and read it itself.
    if (m_busy || m_ticksBegun != ticksBefore || runningMode() != mode)
        co_return;
    switch (reading.finding) {
    case CourseRules::QuickFinding::Nothing:
        paceLooks();
        break;
    case CourseRules::QuickFinding::Moved:
        m_quickLook.note(reading, at);
        paceLooks();
        break;
    case CourseRules::QuickFinding::Finished:
    case CourseRules::QuickFinding::Stalled:
    case CourseRules::QuickFinding::LoggedOut:
        if (!m_looksHeld)
            co_await quickTick(*mode, reading.finding);
        break;
    }
}

QCoro::Task<> StudyCycle::quickTick(StudyModeRun& mode, CourseRules::QuickFinding why)
{
    m_busy = true;
    const FlagReset busy(this, m_busy, [this] { emit settled(); });
    ++m_ticksBegun;
    switch (why) {
    case CourseRules::QuickFinding::Finished:
        m_ws.shell.setStatus(kCourseDoneNow);
        break;
    case CourseRules::QuickFinding::Stalled:
        m_ws.shell.setStatus(QStringLiteral(
            QT_TRANSLATE_NOOP("Log", "快速换课：学习进度长时间没有增加，立即刷新选课页面重新进入学习。")));
        break;
    case CourseRules::QuickFinding::LoggedOut:
    case CourseRules::QuickFinding::Moved:
    case CourseRules::QuickFinding::Nothing:
        m_ws.shell.setStatus(
            QStringLiteral(QT_TRANSLATE_NOOP("Log", "快速换课：用户已被退出，立即刷新选课页面重新登陆。")));
        break;
    }
    const bool goOn = co_await reloadAndCheckLogin(mode, false);
    TickOutcome outcome = TickOutcome::Fault;
    if (goOn)
        outcome = co_await mode.tick(m_listAskedAt, why == CourseRules::QuickFinding::Stalled);
    if (outcome == TickOutcome::Fault)
        m_looksHeld = true;
    finishTick(outcome);
}

void StudyCycle::onTimer()
{
    if (m_busy) {
        // Ticks share the tabs and the run state: one that falls due during a long tick is dropped.
        AppLog::instance().note(
            &m_ws.tabs, QStringLiteral("FKTimerTimer: tick skipped, the previous tick is still running"));
        return;
    }
    Guard::detach(tick(), QStringLiteral("FKTimerTimer"), &m_ws.tabs);
}

StudyModeRun* StudyCycle::runningMode() const
{
    switch (m_session.mode) {
    case StudyMode::UnfinishedCourses:
        return &m_unfinishedCourses;
    case StudyMode::SpecialClass:
        return &m_specialClass;
    case StudyMode::SingleCourse:
        break;
    }
    return nullptr;
}

QCoro::Task<> StudyCycle::tick()
{
    StudyModeRun* mode = runningMode();
    if (m_busy || !mode)
        co_return;
    m_busy = true;
    const FlagReset busy(this, m_busy, [this] { emit settled(); });
    ++m_ticksBegun;
    m_looksHeld = false;
    const bool goOn = co_await reloadAndCheckLogin(*mode, true);
    TickOutcome outcome = TickOutcome::Fault;
    if (goOn)
        outcome = co_await mode->tick(m_listAskedAt, false);
    finishTick(outcome);
}

void StudyCycle::finishTick(TickOutcome outcome)
{
    // The tick may have opened another course, or read the current one's progress anew.
    paceLooks();
    switch (outcome) {
    case TickOutcome::GoesOn:
        m_faultSince.reset();
        break;
    case TickOutcome::Fault:
        emit tickFaulted(m_ws.tabs.url(0));
        if (faultLastsTooLong()) {
            m_ws.shell.setStatusFailed(true);
            m_ws.shell.setStatus(LogText::composed(
                QT_TRANSLATE_NOOP("Log", "课程页面已连续%1分钟读不到课程（网络或网站出错），停止挂机。"),
                QString::number(m_giveUpMs / 60000)));
            switchOff();
            emit runEnded(RunEnd::GaveUp);
        }
        break;
    case TickOutcome::RunEnded:
        // The timer goes on idle, as it always has: no mode is left to tick.
        m_faultSince.reset();
        emit runEnded(RunEnd::RanOut);
        break;
    }
}

bool StudyCycle::faultLastsTooLong()
{
    // Portal time, like the stall rule: the log then reads in the minutes the setting names.
    const qint64 now = m_ws.clock.now();
    if (!m_faultSince)
        m_faultSince = now;
    const qint64 lasted = now - *m_faultSince;
    emit faultLasts(lasted);
    if (lasted == 0)
        return false;
    AppLog::instance().note(
        &m_ws.tabs, QStringLiteral("FKTimerTimer: the course list has been faulty for %1 ms").arg(lasted));
    return lasted >= m_giveUpMs;
}

QCoro::Task<bool> StudyCycle::reloadAndCheckLogin(StudyModeRun& mode, bool fixedWait)
{
    // After a failed re-login tab 0 shows the login page: the list is loaded again, not that page.
    const QString courseList = m_session.courseListAddress;
    m_ws.tabs.setCurrentIndex(0);
    if (fixedWait)
        m_ws.shell.setStatus(
            QStringLiteral(QT_TRANSLATE_NOOP("Log", "刷新第一页面的选课页面，暂停60秒，请耐心等候。")));
    std::unique_ptr<LoadWatch> reloaded;
    if (!fixedWait)
        reloaded = m_ws.tabs.watchLoad(0);
    m_listAskedAt = m_ws.clock.now();
    if (courseList.isEmpty() || m_ws.tabs.url(0) == courseList)
        m_ws.tabs.reload(0);
    else
        m_ws.tabs.navigate(0, QUrl(courseList));
    if (fixedWait && co_await pauseOnList()) {
        // The list on show predates the course's end: it is read anew.
        m_ws.shell.setStatus(kCourseDoneNow);
        // The tick's own load ends first, so that its end cannot pass for this one's.
        co_await m_ws.tabs.settle(0);
        reloaded = m_ws.tabs.watchLoad(0);
        m_listAskedAt = m_ws.clock.now();
        m_ws.tabs.reload(0);
    }
    // A list the look has seen answer is read as soon as it is there; one
    // still arriving after the fixed wait is read once it is (both bounded).
    if (reloaded)
        co_await reloaded->finished();
    else
        co_await m_ws.tabs.settle(0);
    const bool loggedOut = co_await m_login.isLoggedOut();
    if (!loggedOut)
        co_return true;
    m_ws.shell.setStatus(
        QStringLiteral(QT_TRANSLATE_NOOP("Log", "用户被退出，软件尝试重新自动登陆，请耐心等候。")));
    co_await m_ws.clock.delay(1000);
    m_ws.tabs.closeSecondTab();
    co_return co_await relogin(mode, courseList);
}

QCoro::Task<bool> StudyCycle::pauseOnList()
{
    if (!m_quickSwitch) {
        co_await m_ws.clock.delay(60000);
        co_return false;
    }
    m_pausing = true;
    const FlagReset pausing(this, m_pausing);
    const auto cut = co_await qCoro(
        this, &StudyCycle::finishSeenInPause, std::chrono::milliseconds(m_ws.clock.scaled(60000)));
    co_return cut.has_value();
}

QCoro::Task<bool> StudyCycle::relogin(StudyModeRun& mode, QString courseList)
{
    const LoginOutcome outcome = co_await m_login.relogin();
    if (outcome != LoginOutcome::NoLearner && outcome != LoginOutcome::PageFailed) {
        const bool back = co_await mode.returnAfterRelogin();
        if (!back) {
            Guard::logError(QStringLiteral("FKTimerTimer: reload and login check"),
                QStringLiteral("re-login: the special class opened no second tab"), &m_ws.tabs);
            // The re-login broke off and left tab 0 elsewhere: the tick reads the list it was on.
            if (const std::unique_ptr<LoadWatch> list = returnToCourseList(courseList)) {
                co_await m_ws.waits.announceAndWait(8000);
                co_await list->finished();
            }
            co_return true;
        }
    }
    if (outcome != LoginOutcome::LoggedIn) {
        m_looksHeld = true;
        m_ws.shell.setStatusFailed(true);
        m_ws.shell.setStatus(QStringLiteral(
            QT_TRANSLATE_NOOP("Log", "用户被退出，软件尝试重新自动登陆失败。等待下一次自动登陆。")));
        emit reloginFailed();
        const QString loginPage = m_login.currentLearnerAddress();
        if (!loginPage.isEmpty())
            m_ws.tabs.navigate(0, QUrl::fromUserInput(loginPage));
        co_return false;
    }
    const std::unique_ptr<LoadWatch> list = returnToCourseList(courseList);
    co_await mode.waitAfterRelogin();
    if (list)
        co_await list->finished();
    co_return true;
}

std::unique_ptr<LoadWatch> StudyCycle::returnToCourseList(const QString& address)
{
    // The login ends on the portal's home page; the cycle reads its courses
    // from the list it was on. Until that list has come, tab 0 still shows the
    // home page, whose greeting without a course table reads as a finished
    // run: the caller awaits the watch before the tick reads anything.
    if (address.isEmpty() || m_ws.tabs.url(0) == address)
        return nullptr;
    std::unique_ptr<LoadWatch> watch = m_ws.tabs.watchLoad(0);
    watch->countFromNextStart();
    m_ws.tabs.navigate(0, QUrl(address));
    return watch;
}
