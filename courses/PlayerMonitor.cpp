#include "courses/PlayerMonitor.h"

#include "browser/PageBridge.h"
#include "browser/TabHost.h"
#include "core/Clock.h"
#include "core/Guard.h"
#include "core/StudyDisplay.h"
#include "courses/PlayerMarkers.h"
#include "courses/PlayerPresence.h"
#include "courses/StudySession.h"

namespace {

// Outside the coroutines: GCC 12 cannot build an initializer list inside a co_await expression.
FramePath firstFrame()
{
    return FramePath(1, 0);
}

} // namespace

PlayerMonitor::PlayerMonitor(Workspace workspace, const StudySession& session, StudyDisplay& display,
    PlayerPresence& presence, QObject* parent)
    : QObject(parent)
    , m_ws(workspace)
    , m_session(session)
    , m_display(display)
    , m_presence(presence)
{
    m_timer.setObjectName(QStringLiteral("TSTimer"));
    m_timer.setParent(this);
    m_timer.setInterval(workspace.clock.scaled(IntervalMs));
    connect(&m_timer, &QTimer::timeout, this, &PlayerMonitor::onTimer);
    m_timer.start();
    m_sinceStart.start();
}

PlayerMonitor::~PlayerMonitor()
{
    *m_alive = false;
}

void PlayerMonitor::setRunning(bool on)
{
    if (!on) {
        m_timer.stop();
        m_countedUpTo = -1;
    } else if (!m_timer.isActive())
        m_timer.start();
}

void PlayerMonitor::onTimer()
{
    // A page call can take longer than a scaled second; checks never pile up.
    if (!m_busy)
        Guard::detach(check(), QStringLiteral("TSTimerTimer"), &m_ws.tabs);
}

QCoro::Task<> PlayerMonitor::check()
{
    const std::shared_ptr<bool> alive = m_alive;
    m_busy = true;
    bool shown = false;
    if (m_ws.tabs.count() >= 2)
        shown = co_await playerShown();
    if (!*alive)
        co_return;
    m_busy = false;
    m_display.setStudyShown(shown);
    if (!shown) {
        m_countedUpTo = -1;
        co_return;
    }
    m_display.setSeconds(m_display.seconds() + secondsToCount());
    writeModeTexts();
    const qint64 now = m_ws.clock.now();
    if (m_lastPresenceLook >= 0 && now - m_lastPresenceLook < PresenceEveryMs)
        co_return;
    m_lastPresenceLook = now;
    m_busy = true;
    co_await m_presence.look();
    if (*alive)
        m_busy = false;
}

int PlayerMonitor::secondsToCount()
{
    const qint64 now = m_sinceStart.elapsed();
    if (m_countedUpTo < 0) {
        m_countedUpTo = now;
        return 1;
    }
    const qint64 second = m_ws.clock.scaled(1000);
    const qint64 whole = (now - m_countedUpTo) / second;
    m_countedUpTo += whole * second;
    return int(whole);
}

QCoro::Task<bool> PlayerMonitor::playerShown()
{
    try {
        const auto frameHtml = co_await m_ws.page.bodyHtml(1, firstFrame());
        if (!frameHtml)
            co_return false;
        if (PlayerMarkers::frameShowsPlayer(*frameHtml))
            co_return true;
        const auto source = co_await m_ws.page.pageSource(1);
        co_return source&& PlayerMarkers::pageShowsPlayer(*source);
    } catch (const PageError&) {
        // Tab 1 closed or stopped answering during the check: no player.
    }
    co_return false;
}

void PlayerMonitor::writeModeTexts()
{
    switch (m_session.mode) {
    case StudyMode::SingleCourse:
        m_display.setModeText(tr("单课程学习模式 【注意：此模式下不会自动换课】"));
        m_display.setCourseName(tr("当前为单课程学习模式，课程名未知。"));
        break;
    case StudyMode::UnfinishedCourses:
        m_display.setModeText(tr("自动换课1学习模式【自动换所有“未完成课程”】"));
        break;
    case StudyMode::SpecialClass:
        m_display.setModeText(tr("自动换课2学习模式【自动换“我的专题班”课程】"));
        break;
    }
}
