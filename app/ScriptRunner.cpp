#include "app/ScriptRunner.h"

#include "app/AppContext.h"
#include "app/AppLog.h"
#include "app/Clock.h"
#include "app/CommandLine.h"
#include "app/Guard.h"
#include "app/PubData.h"
#include "app/Settings.h"
#include "app/Shell.h"
#include "browser/PageBridge.h"
#include "browser/TabHost.h"
#include "portal/LoginPanel.h"
#include "portal/PageLoadWait.h"

#include <QCoreApplication>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {

void scriptNote(const QString& text)
{
    AppLog::instance().note(QStringLiteral("script: ") + text);
}

bool tab0Loading(TabHost& tabs)
{
    QWebEngineView* view = tabs.view(0);
    return view && view->page() && view->page()->isLoading();
}

} // namespace

ScriptRunner::ScriptRunner(AppContext& ctx, Shell& shell, LoginPanel& panel, QObject* parent)
    : QObject(parent)
    , m_ctx(ctx)
    , m_shell(shell)
    , m_panel(panel)
{
    connect(&m_shell.tabs(), &TabHost::loadFinished, this, [this](int index, bool ok) {
        if (index == 0)
            m_tab0LoadFailed = !ok;
    });
}

void ScriptRunner::start()
{
    if (m_ctx.options.login.isEmpty())
        return;
    QTimer::singleShot(0, this, [this] { Guard::detach(run(), QStringLiteral("scripted run")); });
}

QCoro::Task<> ScriptRunner::run()
{
    bool ok = false;
    try {
        ok = co_await steps();
    } catch (const std::exception& e) {
        scriptNote(QStringLiteral("stopped by an error: %1").arg(QString::fromUtf8(e.what())));
    }
    finish(ok);
}

QCoro::Task<bool> ScriptRunner::steps()
{
    const CommandLine& options = m_ctx.options;
    co_await waitForStartPage();
    const bool loggedIn = co_await m_panel.loginByName(options.login);
    if (!loggedIn)
        co_return false;
    if (!options.openUrl.isEmpty()) {
        const bool opened = co_await openPage(options.openUrl);
        if (!opened)
            co_return false;
    }
    for (const QString& text : options.clicks) {
        const bool clicked = co_await clickLink(text);
        if (!clicked)
            co_return false;
    }
    if (!options.autoMode)
        co_return true;
    if (!m_autoStarter) {
        scriptNote(QStringLiteral("--auto is not available in this build"));
        co_return false;
    }
    const bool started = co_await m_autoStarter(options.autoMode);
    if (!started)
        scriptNote(QStringLiteral("auto-switch %1 did not start").arg(options.autoMode));
    co_return started;
}

QCoro::Task<> ScriptRunner::waitForStartPage()
{
    // The start-up page load must not land on top of the login's own navigation.
    co_await m_ctx.clock.delay(1000);
    co_await waitWhileTab0Loads();
}

QCoro::Task<> ScriptRunner::waitWhileTab0Loads()
{
    for (int waited = 0; tab0Loading(m_shell.tabs()) && waited < PageLoadWait::kBoundMs; waited += 100)
        co_await m_ctx.clock.delay(100);
}

QUrl ScriptRunner::addressToOpen(const QString& address) const
{
    if (address.startsWith(QLatin1Char('/')))
        return QUrl(QStringLiteral("http://") + m_ctx.settings.portalHost + address);
    return QUrl::fromUserInput(address);
}

QCoro::Task<bool> ScriptRunner::openPage(QString address)
{
    const QUrl url = addressToOpen(address);
    if (!url.isValid()) {
        scriptNote(QStringLiteral("--open: not an address: %1").arg(address));
        co_return false;
    }
    m_ctx.pub.pageLoaded = false;
    m_tab0LoadFailed = false;
    m_shell.tabs().setCurrentIndex(0);
    m_shell.tabs().navigate(0, url);
    const QString what = QStringLiteral("--open ") + url.toString();
    const bool loaded = co_await waitForLoad(what);
    co_return loaded;
}

QCoro::Task<bool> ScriptRunner::clickLink(QString text)
{
    // The page the login led to may still be arriving at small time scales.
    co_await waitWhileTab0Loads();
    const auto links = co_await m_shell.page().links(0);
    int index = -1;
    for (int i = 0; links && i < links->size() && index < 0; ++i) {
        if (links->at(i).text.trimmed() == text)
            index = i;
    }
    if (index < 0) {
        scriptNote(QStringLiteral("--click: tab 0 has no link with the text \"%1\"").arg(text));
        co_return false;
    }
    m_ctx.pub.pageLoaded = false;
    m_tab0LoadFailed = false;
    const FramePath topDocument;
    const bool clicked = co_await m_shell.page().clickLink(0, topDocument, index);
    if (!clicked) {
        scriptNote(QStringLiteral("--click: the link \"%1\" went away before it was clicked").arg(text));
        co_return false;
    }
    const QString what = QStringLiteral("--click ") + text;
    const bool loaded = co_await waitForLoad(what);
    co_return loaded;
}

QCoro::Task<bool> ScriptRunner::waitForLoad(QString what)
{
    const bool loaded = co_await PageLoadWait::untilLoaded(m_ctx);
    if (!loaded) {
        scriptNote(
            QStringLiteral("%1: the page did not load within %2 ms").arg(what).arg(PageLoadWait::kBoundMs));
        co_return false;
    }
    if (m_tab0LoadFailed) {
        scriptNote(QStringLiteral("%1: the page failed to load").arg(what));
        co_return false;
    }
    co_return true;
}

void ScriptRunner::finish(bool ok)
{
    const CommandLine& options = m_ctx.options;
    if (!options.exitWhenDone)
        return;
    // A started auto-switch run decides the exit itself when its study ends.
    if (ok && options.autoMode)
        return;
    scriptNote(ok ? QStringLiteral("done") : QStringLiteral("failed"));
    QCoreApplication::exit(ok ? 0 : 1);
}
