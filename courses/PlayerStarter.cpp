#include "courses/PlayerStarter.h"

#include "app/AppContext.h"
#include "app/Clock.h"
#include "app/Guard.h"
#include "app/Shell.h"
#include "browser/PageBridge.h"

namespace {

// Outside the coroutines: GCC 12 cannot build an initializer list inside a co_await expression.
FramePath firstFrame()
{
    return FramePath(1, 0);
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

PlayerStarter::PlayerStarter(AppContext& ctx, Shell& shell) : m_ctx(ctx), m_shell(shell) {}

QCoro::Task<bool> PlayerStarter::StartKC()
{
    co_await pass(QStringLiteral("images/play.png"), true, 10000);
    co_await pass(QStringLiteral("images/enter-gray.gif"), true, 10000);
    co_await pass(QStringLiteral("进入课程"), false, 0);
    co_return true;
}

QCoro::Task<> PlayerStarter::pass(QString needle, bool inMarkup, int waitMs)
{
    try {
        const auto links = co_await m_shell.page().links(1, firstFrame());
        const int index = links ? firstMatch(*links, needle, inMarkup) : -1;
        if (index < 0)
            co_return;
        const bool clicked = co_await m_shell.page().clickLink(1, firstFrame(), index);
        if (!clicked)
            co_return;
    } catch (...) {
        Guard::logError(QString::fromUtf8("StartKC"), std::current_exception());
        co_return;
    }
    if (waitMs > 0) {
        m_shell.setStatus(QStringLiteral("软件暂停10秒，请耐心等候。"));
        co_await m_ctx.clock.delay(waitMs);
    }
}
