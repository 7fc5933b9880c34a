#include "app/CheckCommand.h"

#include "app/CliOutput.h"
#include "app/CommandLine.h"
#include "app/ExitCode.h"
#include "app/LearnerWindow.h"
#include "browser/TabHost.h"
#include "core/AppLog.h"
#include "core/Clock.h"
#include "core/Guard.h"
#include "core/NetworkWait.h"
#include "courses/PortalCheck.h"
#include "store/LearnerStore.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>

namespace {

// The log's line and the terminal's are the same text.
void tell(const QObject* from, const LogText& text)
{
    AppLog::instance().status(from, text.source());
    CliOutput::out() << AppLog::oneLine(text.source()) << Qt::endl;
}

} // namespace

CheckCommand::CheckCommand(const CommandLine& options, LearnerWindow& learner, QObject* parent)
    : QObject(parent)
    , m_options(options)
    , m_learner(learner)
{
    connect(&learner.portalCheck(), &PortalCheck::lineDecided, this, &CheckCommand::print);
}

int CheckCommand::refusal(LearnerStore& store, const QString& learner)
{
    // Only whether the row is there: its password is the login's to unseal.
    const Stored<bool> row = store.exists(learner);
    if (!row.ok())
        return CliOutput::refuse(
            QStringLiteral("check: the learner database cannot be read (the log says why)"));
    if (!row.value)
        return CliOutput::refuse(QStringLiteral("check: there is no learner named %1").arg(learner));
    return 0;
}

void CheckCommand::start()
{
    QTimer::singleShot(0, this, [this] { Guard::detach(run(), QStringLiteral("portal check"), this); });
}

QCoro::Task<> CheckCommand::run()
{
    const Workspace ws = m_learner.workspace();
    if (m_options.netSpeed)
        ws.waits.setSpeed(*m_options.netSpeed);
    // The start-up page load must not land on top of the login's own navigation.
    co_await ws.clock.delay(1000);
    co_await ws.tabs.settle(0);
    CheckOptions options;
    options.learner = m_options.login;
    options.openUrl = m_options.openUrl;
    options.clicks = m_options.clicks;
    options.specialClass = m_options.specialClassGiven ? m_options.specialClass : 0;
    bool held = false;
    try {
        const CheckReport report = co_await m_learner.portalCheck().run(options);
        tell(&ws.tabs, report.summary());
        held = report.allHeld();
    } catch (const std::exception& e) {
        // The check ends whatever happened: a script waits for its exit code.
        AppLog::instance().note(&ws.tabs,
            QStringLiteral("portal check stopped by an error: %1").arg(QString::fromUtf8(e.what())));
    }
    QCoreApplication::exit(held ? ExitCode::CheckHeld : ExitCode::CheckFailed);
}

void CheckCommand::print(const CheckLine& line, int number, int total)
{
    tell(&m_learner.workspace().tabs, line.line(number, total));
}
