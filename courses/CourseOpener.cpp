#include "courses/CourseOpener.h"

#include "browser/PageBridge.h"
#include "browser/TabHost.h"
#include "core/Clock.h"
#include "core/Guard.h"
#include "core/NetworkWait.h"
#include "core/Shell.h"
#include "core/StudyDisplay.h"
#include "courses/StudySession.h"

namespace {

const QString kTenSeconds = QStringLiteral(QT_TRANSLATE_NOOP("Log", "软件暂停10秒，请耐心等候。"));

// Outside the coroutines: GCC 12 cannot build an initializer list inside a co_await expression.
FramePath firstFrame()
{
    return FramePath(1, 0);
}

// The player's start links in the order they are pressed: how each is
// recognised and how long the player gets after its click.
struct StartLink {
    QString needle;
    bool inMarkup;
    int waitMs;
};

QList<StartLink> startLinks()
{
    return { { QStringLiteral("images/play.png"), true, 10000 },
        { QStringLiteral("images/enter-gray.gif"), true, 10000 }, { QStringLiteral("进入课程"), false, 0 } };
}

int firstMatch(const QList<PageLink>& links, const QString& needle, bool inMarkup)
{
    for (int i = 0; i < links.size(); ++i) {
        if (inMarkup ? links[i].html.contains(needle) : links[i].text == needle)
            return i;
    }
    return -1;
}

} // namespace

OpenWait OpenWait::tenSeconds()
{
    return { 10000, false, kTenSeconds };
}

OpenWait OpenWait::quietTenSeconds()
{
    return { 10000, false, QString() };
}

OpenWait OpenWait::network(int baseMs)
{
    return { baseMs, true, QString() };
}

CourseOpener::CourseOpener(Workspace workspace, StudySession& session, StudyDisplay& display)
    : m_ws(workspace)
    , m_session(session)
    , m_display(display)
    , m_page(workspace.page)
{
}

QCoro::Task<OpenOutcome> CourseOpener::open(int link, QString name, OpenWait wait, QString context)
{
    try {
        co_await m_page.requireLink(0, link);
    } catch (const PageError&) {
        Guard::logError(context, std::current_exception(), &m_ws.tabs);
        co_return OpenOutcome::NoSuchLink;
    }
    co_return co_await clickAndStart(link, name, wait, context);
}

QCoro::Task<OpenOutcome> CourseOpener::openFirstPlayLink(OpenWait wait, QString context)
{
    QList<int> play;
    try {
        play = co_await m_page.playLinks(0);
    } catch (const PageError&) {
        Guard::logError(context, std::current_exception(), &m_ws.tabs);
        co_return OpenOutcome::NoSuchLink;
    }
    if (play.isEmpty()) {
        co_await startPlayer();
        co_return OpenOutcome::NoPlayLink;
    }
    co_return co_await clickAndStart(play.first(), std::nullopt, wait, context);
}

QCoro::Task<OpenOutcome> CourseOpener::clickAndStart(
    int link, std::optional<QString> name, OpenWait wait, QString context)
{
    const OpenOutcome opened = co_await clickAndWait(link, name, wait, context);
    if (opened == OpenOutcome::Opened)
        co_await startPlayer();
    co_return opened;
}

QCoro::Task<OpenOutcome> CourseOpener::openPlayer(int link, OpenWait wait, QString context)
{
    try {
        co_await m_page.requireLink(0, link);
    } catch (const PageError&) {
        Guard::logError(context, std::current_exception(), &m_ws.tabs);
        co_return OpenOutcome::NoSuchLink;
    }
    co_return co_await clickAndWait(link, std::nullopt, wait, context);
}

QCoro::Task<OpenOutcome> CourseOpener::clickAndWait(
    int link, std::optional<QString> name, OpenWait wait, QString context)
{
    const std::unique_ptr<LoadWatch> player = m_ws.tabs.watchLoad(0);
    try {
        co_await m_page.pressLink(0, link);
    } catch (const PageError&) {
        Guard::logError(context, std::current_exception(), &m_ws.tabs);
        co_return OpenOutcome::ClickFailed;
    }
    if (name)
        m_display.setCourseName(*name);
    co_await this->wait(wait);
    // The fixed wait suits a good day; on a busy machine the player may still be arriving.
    co_await player->finished(TabHost::kLateLoadBoundMs);
    co_return OpenOutcome::Opened;
}

QCoro::Task<> CourseOpener::wait(OpenWait wait)
{
    if (wait.paced) {
        co_await m_ws.waits.announceAndWait(wait.baseMs);
        co_return;
    }
    if (!wait.status.isEmpty())
        m_ws.shell.setStatus(wait.status);
    co_await m_ws.clock.delay(wait.baseMs);
}

QStringList CourseOpener::startLinksIn(const QList<PageLink>& links)
{
    QStringList found;
    for (const StartLink& start : startLinks()) {
        if (firstMatch(links, start.needle, start.inMarkup) >= 0)
            found << start.needle;
    }
    return found;
}

QCoro::Task<> CourseOpener::startPlayer()
{
    const QList<StartLink> links = startLinks();
    for (const StartLink& start : links)
        co_await pressStartLink(start.needle, start.inMarkup, start.waitMs);
    m_session.playerStartedAt = m_ws.clock.now();
}

QCoro::Task<> CourseOpener::pressStartLink(QString needle, bool inMarkup, int waitMs)
{
    try {
        const auto links = co_await m_ws.page.links(1, firstFrame());
        const int index = links ? firstMatch(*links, needle, inMarkup) : -1;
        if (index < 0)
            co_return;
        // A real click: players may ignore a script's, and start their media only on a user's.
        const PressOutcome pressed = co_await m_ws.page.pressLink(1, firstFrame(), index);
        if (pressed == PressOutcome::Missing)
            co_return;
    } catch (const PageError&) {
        Guard::logError(QStringLiteral("StartKC"), std::current_exception(), &m_ws.tabs);
        co_return;
    }
    if (waitMs > 0) {
        m_ws.shell.setStatus(kTenSeconds);
        co_await m_ws.clock.delay(waitMs);
    }
}

QCoro::Task<> CourseOpener::closeStalledPlayer()
{
    m_ws.shell.setStatus(
        QStringLiteral(QT_TRANSLATE_NOOP("Log", "学习进度没有增加，软件尝试关闭并重新进入学习。")));
    co_await m_ws.clock.delay(1000);
    m_ws.tabs.closeSecondTab();
}

void CourseOpener::showCourse(const QString& name)
{
    m_display.setCourseName(name);
}

void CourseOpener::restartStudySeconds()
{
    m_display.setSeconds(0);
}
