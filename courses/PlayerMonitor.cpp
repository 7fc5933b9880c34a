#include "courses/PlayerMonitor.h"

#include "app/AppContext.h"
#include "app/Clock.h"
#include "app/Guard.h"
#include "app/PubData.h"
#include "app/Shell.h"
#include "app/StudyPanel.h"
#include "browser/PageBridge.h"
#include "browser/TabHost.h"
#include "courses/PlayerMarkers.h"

namespace {

// Outside the coroutines: GCC 12 cannot build an initializer list inside a co_await expression.
FramePath firstFrame()
{
    return FramePath(1, 0);
}

} // namespace

PlayerMonitor::PlayerMonitor(AppContext& ctx, Shell& shell, QObject* parent)
    : QObject(parent), m_ctx(ctx), m_shell(shell)
{
    m_timer.setObjectName(QStringLiteral("TSTimer"));
    m_timer.setParent(this);
    m_timer.setInterval(ctx.clock.scaled(IntervalMs));
    connect(&m_timer, &QTimer::timeout, this, &PlayerMonitor::onTimer);
    m_timer.start();
}

void PlayerMonitor::setRunning(bool on)
{
    if (!on)
        m_timer.stop();
    else if (!m_timer.isActive())
        m_timer.start();
}

void PlayerMonitor::onTimer()
{
    // A page call can take longer than a scaled second; checks never pile up.
    if (!m_busy)
        Guard::detach(TSTimerTimer(), QStringLiteral("TSTimerTimer"));
}

QCoro::Task<> PlayerMonitor::TSTimerTimer()
{
    m_busy = true;
    bool shown = false;
    if (m_shell.tabs().count() >= 2)
        shown = co_await playerShown();
    m_busy = false;
    StudyPanel& panel = m_shell.studyPanel();
    if (!shown) {
        panel.hide();
        co_return;
    }
    panel.show();
    panel.setSeconds(panel.seconds() + 1);
    writeModeTexts();
}

QCoro::Task<bool> PlayerMonitor::playerShown()
{
    try {
        const auto frameHtml = co_await m_shell.page().bodyHtml(1, firstFrame());
        if (!frameHtml)
            co_return false;
        if (PlayerMarkers::frameShowsPlayer(*frameHtml))
            co_return true;
        const auto source = co_await m_shell.page().pageSource(1);
        co_return source && PlayerMarkers::pageShowsPlayer(*source);
    } catch (const PageError&) {
        // Tab 1 closed or stopped answering during the check: no player.
    } catch (...) {
        Guard::logError(QString::fromUtf8("TSTimerTimer"), std::current_exception());
    }
    co_return false;
}

void PlayerMonitor::writeModeTexts()
{
    StudyPanel& panel = m_shell.studyPanel();
    switch (m_ctx.pub.studyMode) {
    case 0:
        panel.setModeText(QStringLiteral("单课程学习模式 【注意：此模式下不会自动换课】"));
        panel.setCourseName(QStringLiteral("当前为单课程学习模式，课程名未知。"));
        break;
    case 1:
        panel.setModeText(QStringLiteral("自动换课1学习模式【自动换所有“未完成课程”】"));
        break;
    case 2:
        panel.setModeText(QStringLiteral("自动换课2学习模式【自动换“我的专题班”课程】"));
        break;
    default:
        break;
    }
}
