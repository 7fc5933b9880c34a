#include "courses/CourseAutomation.h"

#include "browser/TabHost.h"
#include "core/AppLog.h"
#include "core/Guard.h"
#include "core/Shell.h"
#include "core/StudyDisplay.h"
#include "courses/ClassCourseReader.h"
#include "courses/CourseList.h"
#include "courses/CourseOpener.h"
#include "courses/CourseSelectDialog.h"
#include "courses/NetSpeedDialog.h"
#include "courses/PlayerMonitor.h"
#include "courses/PlayerPresence.h"
#include "courses/QuickLook.h"
#include "courses/SpecialClassDialog.h"
#include "courses/SpecialClassStudy.h"
#include "courses/StudyCycle.h"
#include "courses/UnfinishedCoursesStudy.h"
#include "portal/LoginFlow.h"

#include <QWidget>
#include <optional>

namespace {

QCoro::Task<> dropResult(QCoro::Task<bool> task)
{
    co_await std::move(task);
}

} // namespace

CourseAutomation::CourseAutomation(
    Workspace workspace, LoginFlow& login, StudyDisplay& display, QWidget* dialogParent, QObject* parent)
    : QObject(parent)
    , m_ws(workspace)
    , m_login(login)
    , m_display(display)
    , m_list(std::make_unique<CourseList>())
    , m_specialClassDialog(new SpecialClassDialog(m_session, dialogParent))
    , m_courseDialog(new CourseSelectDialog(*m_list, dialogParent))
    , m_netSpeedDialog(new NetSpeedDialog(workspace.waits, dialogParent))
    , m_opener(std::make_unique<CourseOpener>(workspace, m_session, display))
    , m_reader(std::make_unique<ClassCourseReader>(workspace, m_session, *m_list))
    , m_unfinishedCourses(std::make_unique<UnfinishedCoursesStudy>(
          workspace, m_session, display, *m_opener, *m_netSpeedDialog, m_answers, m_events))
    , m_specialClass(std::make_unique<SpecialClassStudy>(workspace, m_session, *m_list, *m_reader, *m_opener,
          SpecialClassDialogs { *m_specialClassDialog, *m_courseDialog, *m_netSpeedDialog }, m_answers,
          m_events))
    , m_quickLook(std::make_unique<QuickLook>(workspace, m_session, *m_list))
    , m_cycle(std::make_unique<StudyCycle>(
          workspace, login, m_session, *m_unfinishedCourses, *m_specialClass, *m_quickLook))
    , m_presence(std::make_unique<PlayerPresence>(workspace, m_events))
    , m_monitor(std::make_unique<PlayerMonitor>(workspace, m_session, display, *m_presence))
{
    connect(m_cycle.get(), &StudyCycle::runEnded, this, &CourseAutomation::endRun);
    connect(m_cycle.get(), &StudyCycle::tickFaulted, &m_events, &StudyEvents::tickFaulted);
}

void CourseAutomation::setStudying(bool studying)
{
    m_studying = studying;
    m_ws.tabs.setKeptVisible(studying);
    if (!studying)
        emit settled();
}

void CourseAutomation::endRun(RunEnd how)
{
    setStudying(false);
    // Auto-switch 1 ends its own run when the list runs out; auto-switch 2
    // would tick on, claiming to study, and end again at every tick.
    const bool classRanOut = how == RunEnd::RanOut && m_session.mode == StudyMode::SpecialClass;
    if (classRanOut)
        m_ws.shell.setStatus(QStringLiteral(QT_TRANSLATE_NOOP("Log", "已超过规定学习时间，停止挂机。")));
    if (how == RunEnd::GaveUp || classRanOut) {
        // As when the courses run out: no mode runs, no player is kept open.
        m_session.mode = StudyMode::SingleCourse;
        m_display.setStudyShown(false);
        m_ws.tabs.closeSecondTab();
        m_ws.shell.setButtonsEnabled(true);
    }
    emit runEnded(how);
}

void CourseAutomation::stop(const QString& reason)
{
    if (!m_studying && !m_cycle->isOn())
        return;
    m_cycle->switchOff();
    m_monitor->setRunning(false);
    m_session.mode = StudyMode::SingleCourse;
    setStudying(false);
    AppLog::instance().note(&m_ws.tabs, QStringLiteral("study stopped: %1").arg(reason));
    emit runStopped(reason);
}

CourseAutomation::~CourseAutomation()
{
    delete m_specialClassDialog.data();
    delete m_courseDialog.data();
    delete m_netSpeedDialog.data();
}

void CourseAutomation::setAnswers(const DialogAnswers& answers)
{
    m_answers = answers;
}

QCoro::Task<bool> CourseAutomation::startUnfinishedCourses()
{
    // The monitor and the cycle stand still while the first course is settled.
    m_monitor->setRunning(false);
    m_cycle->switchOff();
    const bool started = co_await m_unfinishedCourses->start();
    if (started) {
        m_cycle->switchOn();
        m_opener->restartStudySeconds();
        setStudying(true);
    } else {
        m_cycle->switchOff();
    }
    m_monitor->setRunning(true);
    co_return started;
}

QCoro::Task<bool> CourseAutomation::startSpecialClass()
{
    const bool started = co_await m_specialClass->start();
    if (started) {
        m_cycle->switchOn();
        setStudying(true);
    }
    co_return started;
}

QCoro::Task<bool> CourseAutomation::start(StudyMode mode)
{
    // A mode started over a running one: asked first, and the running one is
    // put back as it was when the new start does not come about.
    std::optional<StudySession> running;
    CourseList::Contents runningList;
    if (m_studying) {
        const bool replace = co_await m_ws.shell.askYesNo(
            MessageIcon::Warning, LogText(QT_TRANSLATE_NOOP("Log", "停止当前的自动换课并开始新的吗？")));
        if (!replace)
            co_return false;
        // It may have ended while the question was open.
        if (m_studying) {
            running = m_session;
            runningList = m_list->contents();
            m_cycle->switchOff();
        }
    }
    const bool started = co_await startOver(mode);
    if (running) {
        if (started) {
            // The history ends the running run as stopped before the new one begins.
            AppLog::instance().note(&m_ws.tabs, QStringLiteral("study stopped: a new mode was started"));
            emit runStopped(QStringLiteral("a new mode was started"));
            emit runStarted(mode);
        } else {
            m_session = *running;
            m_list->restore(runningList);
            m_cycle->switchOn();
            m_monitor->setRunning(true);
            setStudying(true);
            m_ws.shell.setButtonsEnabled(true);
            AppLog::instance().note(
                &m_ws.tabs, QStringLiteral("the new start did not come about: the running study goes on"));
        }
    } else if (started) {
        emit runStarted(mode);
    }
    co_return started;
}

QCoro::Task<bool> CourseAutomation::startOver(StudyMode mode)
{
    // The stall rule's measure: how long one percent of a course takes this learner.
    m_session.minutesPerCourse = m_login.currentLearnerMinutes();
    // The first course's player opens during the start: it is a study page from its first moment.
    m_ws.tabs.setKeptVisible(true);
    bool started = false;
    switch (mode) {
    case StudyMode::UnfinishedCourses:
        started = co_await startUnfinishedCourses();
        break;
    case StudyMode::SpecialClass:
        started = co_await startSpecialClass();
        break;
    case StudyMode::SingleCourse:
        break;
    }
    if (!started)
        m_ws.tabs.setKeptVisible(m_studying);
    co_return started;
}

QCoro::Task<bool> CourseAutomation::startAnswered(StudyMode mode, DialogAnswers answers)
{
    const DialogAnswers standing = m_answers;
    m_answers = answers;
    const bool started = co_await start(mode);
    m_answers = standing;
    co_return started;
}

bool CourseAutomation::chosenCoursesAllFinished() const
{
    return m_specialClass->foundAllFinished();
}

void CourseAutomation::startFromButton(StudyMode mode)
{
    Guard::detach(dropResult(start(mode)), QStringLiteral("auto-switch start"), &m_ws.tabs);
}
