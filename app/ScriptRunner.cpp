/*
 * Runs the command line's script as a chain of coroutines. start() queues run(), which awaits
 * steps() and passes the outcome to finish(). The steps go in a fixed order: wait for the start
 * page, log in, open an address, click links, start the automatic study. The first one that fails
 * ends the script. finish() announces the result and, if asked to, ends the program or calls the
 * finisher.
 */
#include "app/ScriptRunner.h"

#include "app/CommandLine.h"
#include "app/ExitCode.h"
#include "browser/PageBridge.h"
#include "browser/TabHost.h"
#include "core/AppLog.h"
#include "core/Clock.h"
#include "core/Guard.h"
#include "portal/LoginPanel.h"

#include <QCoreApplication>
#include <QTimer>

namespace {

void scriptNote(const QObject* from, const QString& text)
{
    AppLog::instance().note(from, QStringLiteral("script: ") + text);
}

// Expects 1 or 2; steps() has already returned when no automatic mode was asked for.
StudyMode modeOf(int autoMode)
{
    return autoMode == 2 ? StudyMode::SpecialClass : StudyMode::UnfinishedCourses;
}

} // namespace

// m_options is a reference, so the CommandLine has to outlive the runner. The learner is copied,
// and setLearner can replace it before start().
ScriptRunner::ScriptRunner(
    const CommandLine& options, QString portalHost, Workspace workspace, LoginPanel& panel, QObject* parent)
    : QObject(parent)
    , m_options(options)
    , m_ws(workspace)
    , m_panel(panel)
    , m_steps(workspace.tabs, workspace.page, std::move(portalHost))
    , m_learner(options.login)
{
}

void ScriptRunner::start()
{
    if (m_learner.isEmpty())
        return;
    // Runs from the event loop, after the caller has finished its set-up. With `this` as context
    // nothing is started if the runner is destroyed first.
    QTimer::singleShot(0, this, [this] { Guard::detach(run(), QStringLiteral("scripted run"), &m_ws.tabs); });
}

// An exception derived from std::exception becomes a failed script: `ok` stays false and finish()
// is still reached, so a program told to exit when done does not hang.
QCoro::Task<> ScriptRunner::run()
{
    bool ok = false;
    try {
        ok = co_await steps();
    } catch (const std::exception& e) {
        scriptNote(&m_ws.tabs, QStringLiteral("stopped by an error: %1").arg(QString::fromUtf8(e.what())));
    }
    finish(ok);
}

QCoro::Task<bool> ScriptRunner::steps()
{
    co_await waitForStartPage();
    const bool loggedIn = co_await m_panel.loginByName(m_learner);
    if (!loggedIn)
        co_return false;
    // Both the address and the clicks are optional; without them the script goes from the login
    // straight to the automatic mode.
    if (!m_options.openUrl.isEmpty()) {
        const bool opened = co_await openPage(m_options.openUrl);
        if (!opened)
            co_return false;
    }
    for (const QString& text : m_options.clicks) {
        const bool clicked = co_await clickLink(text);
        if (!clicked)
            co_return false;
    }
    // Without --auto the script has succeeded once the login, the page and the clicks are done.
    if (!m_options.autoMode)
        co_return true;
    if (!m_autoStarter) {
        scriptNote(&m_ws.tabs, QStringLiteral("--auto is not available in this build"));
        co_return false;
    }
    // Awaits the start of the study, not its end; `started` becomes the script's result.
    const bool started = co_await m_autoStarter(modeOf(m_options.autoMode));
    if (!started)
        scriptNote(&m_ws.tabs, QStringLiteral("auto-switch %1 did not start").arg(m_options.autoMode));
    co_return started;
}

QCoro::Task<> ScriptRunner::waitForStartPage()
{
    // The start-up page load must not land on top of the login's own navigation.
    co_await m_ws.clock.delay(1000);
    // The delay gives the start-up load time to begin; settle then waits on tab 0, the tab the
    // script works in.
    co_await m_ws.tabs.settle(0);
}

// The address is taken by value because the coroutine still needs it after suspending, when a
// caller's temporary could be gone. clickLink does the same with its text.
QCoro::Task<bool> ScriptRunner::openPage(QString address)
{
    const PageStep step = co_await m_steps.open(address);
    // Told apart before loaded(), which would log it as a page that failed to load.
    if (step == PageStep::NotAnAddress) {
        scriptNote(&m_ws.tabs, QStringLiteral("--open: not an address: %1").arg(address));
        co_return false;
    }
    co_return loaded(step, QStringLiteral("--open ") + m_steps.addressToOpen(address).toString());
}

QCoro::Task<bool> ScriptRunner::clickLink(QString text)
{
    const PageStep step = co_await m_steps.click(text);
    if (step == PageStep::NoSuchLink) {
        scriptNote(&m_ws.tabs, QStringLiteral("--click: tab 0 has no link with the text \"%1\"").arg(text));
        co_return false;
    }
    if (step == PageStep::LinkGone) {
        scriptNote(
            &m_ws.tabs, QStringLiteral("--click: the link \"%1\" went away before it was clicked").arg(text));
        co_return false;
    }
    co_return loaded(step, QStringLiteral("--click ") + text);
}

// Turns the outcome of a page step into success or failure. Done alone is a success; the other
// outcomes are logged with `what`, the option and its target.
bool ScriptRunner::loaded(PageStep step, const QString& what) const
{
    switch (step) {
    case PageStep::Done:
        return true;
    case PageStep::TimedOut:
        scriptNote(&m_ws.tabs,
            QStringLiteral("%1: the page did not load within %2 ms").arg(what).arg(TabHost::kLoadBoundMs));
        return false;
    case PageStep::LoadFailed:
    case PageStep::NotAnAddress:
    case PageStep::NoSuchLink:
    case PageStep::LinkGone:
        scriptNote(&m_ws.tabs, QStringLiteral("%1: the page failed to load").arg(what));
        return false;
    }
    // Reached just by a value outside the enum, and counts as a failure.
    return false;
}

void ScriptRunner::finish(bool ok)
{
    // Emitted before any exit, so that listeners hear the result even when the program is about to
    // end.
    emit stepsFinished(ok);
    if (!m_options.exitWhenDone)
        return;
    // A started auto-switch run decides the exit itself when its study ends.
    if (ok && m_options.autoMode)
        return;
    scriptNote(&m_ws.tabs, ok ? QStringLiteral("done") : QStringLiteral("failed"));
    // A failed script ends with Refused even when --auto was given, since no study is running that
    // could decide the exit later.
    const int code = ok ? ExitCode::RanOut : ExitCode::Refused;
    if (m_finisher)
        m_finisher(code);
    else
        QCoreApplication::exit(code);
}
