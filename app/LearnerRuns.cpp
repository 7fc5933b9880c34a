#include "app/LearnerRuns.h"

#include "app/CommandLine.h"
#include "app/ExitCode.h"
#include "app/LearnerWindow.h"
#include "app/QuitSignals.h"
#include "app/RunNotices.h"
#include "app/ScriptRunner.h"
#include "browser/TabHost.h"
#include "browser/WebPage.h"
#include "core/AppLog.h"
#include "core/Clock.h"
#include "core/DataFolder.h"
#include "core/Guard.h"
#include "core/Settings.h"
#include "courses/CourseAutomation.h"
#include "courses/PortalCheck.h"
#include "history/HistoryRecorder.h"
#include "portal/LoginFlow.h"
#include "portal/LoginPanel.h"
#include "store/LearnerDialog.h"
#include "store/LearnerStore.h"
#include "ui/MainWindow.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWebEngineProfile>

#include <algorithm>

namespace {

// A closed window is destroyed only once nothing in it has settled for this
// long (nominal) and nothing in it is busy: every wait of a login or a study
// tick is shorter, so no step resumes in a window that is gone.
constexpr int kQuietNominalMs = 120000;
constexpr int kQuietRealFloorMs = 2000;

const QString kAllRunsQuestion = QStringLiteral(QT_TRANSLATE_NOOP(
    "Log", "还有学员在各自的窗口中学习。关闭本窗口将结束所有学员的学习并退出软件，确定要退出吗？"));

QCoro::Task<> tell(QPointer<MainWindow> window, LogText text)
{
    if (window)
        co_await window->showMessage(MessageIcon::Critical, text);
}

} // namespace

// Members go in reverse order: the script, then the window and its pages, and
// the profile last, after every page that used it.
struct LearnerRuns::Run {
    QString name;
    int slot = -1;
    bool closing = false;
    // Counted among the scripts at once until its steps end or its window closes.
    bool holdsScriptSlot = false;
    std::unique_ptr<QWebEngineProfile> profile;
    std::unique_ptr<LearnerWindow> window;
    std::unique_ptr<ScriptRunner> script;
    // Once closed: runs out when nothing in the window has settled for the quiet time.
    std::unique_ptr<QTimer> quiet;
};

LearnerRuns::LearnerRuns(const Settings& settings, const Clock& clock, LearnerStore& store, QString dataDir,
    const CommandLine& options, LearnerWindow& first, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_clock(clock)
    , m_store(store)
    , m_dataDir(std::move(dataDir))
    , m_options(options)
    , m_first(first)
    , m_loginOnly(std::make_unique<CommandLine>())
    , m_nextSlot(std::max(1, int(options.logins.size())))
{
    wireRequests(first);
    MainWindow& w = first.window();
    // Closing the first window ends every run; with only itself open it asks as it always did.
    w.setStudyingCheck([this, courses = QPointer<CourseAutomation>(&first.courses())] {
        return !m_runs.empty() || (courses && courses->isStudying());
    });
    connect(&w, &MainWindow::studyStopRequested, this, [this] {
        for (const auto& run : m_runs)
            run->window->courses().stop(QStringLiteral("the first window closed"));
    });
    connect(&w, &MainWindow::closed, this, [this] {
        if (m_runs.empty() && QGuiApplication::quitOnLastWindowClosed())
            return;
        for (const auto& run : m_runs)
            run->window->courses().stop(QStringLiteral("the first window closed"));
        QCoreApplication::quit();
    });
    // The first window's learner is known once it has logged in.
    connect(&w, &MainWindow::currentUserWanted, this, &LearnerRuns::updateLogNames);
    if (options.exitWhenDone) {
        m_exits[0] = std::nullopt;
        wireExit(first, nullptr, 0);
    }
}

LearnerRuns::~LearnerRuns()
{
    for (const auto& run : m_runs) {
        if (run->window->courses().isStudying())
            run->window->courses().stop(QStringLiteral("the program is ending"));
    }
    m_runs.clear();
}

int LearnerRuns::worstExitCode(const QList<int>& codes)
{
    return codes.isEmpty() ? ExitCode::RanOut : *std::max_element(codes.begin(), codes.end());
}

LearnerWindow* LearnerRuns::windowOf(const QString& name) const
{
    for (const auto& run : m_runs) {
        if (run->name == name && !run->closing)
            return run->window.get();
    }
    if (!name.isEmpty() && m_first.login().currentLearner() == name)
        return &m_first;
    return nullptr;
}

void LearnerRuns::wireRequests(LearnerWindow& window)
{
    LearnerWindow* from = &window;
    connect(&window.learnerDialog(), &LearnerDialog::newWindowRequested, this,
        [this, from](const QString& name) { open(name, from); });
    connect(&window.loginPanel(), &LoginPanel::newWindowRequested, this,
        [this, from](const QString& name) { open(name, from); });
}

void LearnerRuns::wireExit(LearnerWindow& window, ScriptRunner* script, int slot)
{
    connect(&window.courses(), &CourseAutomation::runEnded, this, [this, slot](RunEnd how) {
        report(slot, how == RunEnd::RanOut ? ExitCode::RanOut : ExitCode::GaveUp);
    });
    if (script)
        script->setFinisher([this, slot](int code) { report(slot, code); });
}

void LearnerRuns::adoptFirstScript(ScriptRunner& script)
{
    if (m_options.exitWhenDone)
        script.setFinisher([this](int code) { report(0, code); });
    connect(&script, &ScriptRunner::stepsFinished, this, &LearnerRuns::scriptStepsEnded);
    // Without a first --login it has nothing to run.
    if (!m_options.login.isEmpty())
        ++m_scriptsRunning;
}

void LearnerRuns::startScripts()
{
    for (int slot = 1; slot < m_options.logins.size(); ++slot) {
        if (m_options.exitWhenDone)
            m_exits[slot] = std::nullopt;
        m_scriptQueue << m_options.logins.at(slot);
    }
    startQueuedScripts();
}

void LearnerRuns::scriptStepsEnded()
{
    --m_scriptsRunning;
    startQueuedScripts();
}

void LearnerRuns::releaseScriptSlot(Run* run)
{
    if (!run->holdsScriptSlot)
        return;
    run->holdsScriptSlot = false;
    scriptStepsEnded();
}

void LearnerRuns::startQueuedScripts()
{
    while (m_scriptsRunning < kScriptsAtOnce && !m_scriptQueue.isEmpty()) {
        const QString name = m_scriptQueue.takeFirst();
        const int slot = int(m_options.logins.indexOf(name));
        if (windowOf(name) || std::any_of(m_runs.begin(), m_runs.end(), [&name](const auto& r) {
                return r->name == name;
            })) {
            // The user opened it meanwhile: its window is not opened twice.
            AppLog::instance().note(QStringLiteral("script: learner \"%1\" is open already").arg(name));
            forget(slot);
            continue;
        }
        if (!openWindow(name, &m_first, slot)) {
            AppLog::instance().note(QStringLiteral("script: learner \"%1\" could not be opened").arg(name));
            report(slot, ExitCode::Refused);
            continue;
        }
    }
}

LearnerWindow* LearnerRuns::open(const QString& name, LearnerWindow* from)
{
    for (const auto& run : m_runs) {
        if (run->name == name && run->closing) {
            const LogText text
                = LogText::composed(QT_TRANSLATE_NOOP("Log", "学员“%1”的窗口正在关闭，请稍后再打开。"), name);
            Guard::detach(
                tell(from ? &from->window() : &m_first.window(), text), QStringLiteral("LearnerRuns"));
            return nullptr;
        }
    }
    if (LearnerWindow* open = windowOf(name)) {
        MainWindow& w = open->window();
        w.show();
        w.raise();
        w.activateWindow();
        return open;
    }
    return openWindow(name, from);
}

LearnerWindow* LearnerRuns::openWindow(const QString& name, LearnerWindow* from, int scriptSlot)
{
    QPointer<MainWindow> teller = from ? &from->window() : &m_first.window();
    const Stored<Learner> learner = m_store.find(name);
    if (!learner.ok()) {
        const LogText text = learner.status == StoreStatus::NotFound
            ? LogText::composed(QT_TRANSLATE_NOOP("Log", "学员“%1”不在学员列表中。"), name)
            : LogText(QT_TRANSLATE_NOOP("Log", "连接数据库出错!"));
        Guard::detach(tell(teller, text), QStringLiteral("LearnerRuns"));
        return nullptr;
    }
    const QString folder = DataFolder::learnerProfilePath(m_dataDir, learner.value.id);
    const Result<void> made = DataFolder::create(folder);
    if (!made) {
        Guard::detach(tell(teller, made.reason()), QStringLiteral("LearnerRuns"));
        return nullptr;
    }

    const bool scripted = scriptSlot >= 0;
    auto run = std::make_unique<Run>();
    run->name = name;
    run->slot = scripted ? scriptSlot : m_nextSlot++;
    // A named profile keeps its cookies and cache on disk, in the learner's own folder.
    run->profile
        = std::make_unique<QWebEngineProfile>(QStringLiteral("kovrel-learner-%1").arg(learner.value.id));
    run->profile->setPersistentStoragePath(folder + QStringLiteral("storage"));
    run->profile->setCachePath(folder + QStringLiteral("cache"));
    run->window
        = std::make_unique<LearnerWindow>(m_settings, m_clock, m_store, m_dataDir, run->profile.get());
    LearnerWindow& lw = *run->window;
    MainWindow& w = lw.window();
    w.setWindowTitle(QStringLiteral("%1 - %2").arg(name, w.windowTitle()));
    w.setUnattended(m_options.headless);
    w.setEndsProgram(false);
    // The update check has run once, in the first window.
    QObject::disconnect(&w, &MainWindow::homePageLoaded, nullptr, nullptr);
    if (m_options.headless)
        lw.courses().setAnswers(m_options.dialogAnswers());
    else
        RunNotices::wire(lw, m_settings);
    wireRequests(lw);
    Run* raw = run.get();
    connect(&w, &MainWindow::closed, this, [this, raw] { onClosed(raw); });

    run->script = std::make_unique<ScriptRunner>(
        scripted ? m_options : *m_loginOnly, m_settings.portalHost, lw.workspace(), lw.loginPanel());
    run->script->setLearner(name);
    run->script->setAutoStarter([courses = &lw.courses(), answers = m_options.dialogAnswers()](
                                    StudyMode mode) { return courses->startAnswered(mode, answers); });
    if (m_options.exitWhenDone) {
        if (!m_exits.count(run->slot))
            m_exits[run->slot] = std::nullopt;
        wireExit(lw, run->script.get(), run->slot);
    }
    if (scripted) {
        run->holdsScriptSlot = true;
        ++m_scriptsRunning;
        connect(
            run->script.get(), &ScriptRunner::stepsFinished, this, [this, raw] { releaseScriptSlot(raw); });
    }

    // The first window may hide in the tray while a further one closes.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    m_runs.push_back(std::move(run));
    AppLog::instance().note(QStringLiteral("learner \"%1\" opened in a window of its own").arg(name));
    updateLogNames();
    updateFirstClose();
    w.showMaximisedAtUsableSize();
    raw->script->start();
    emit windowOpened(name);
    return &lw;
}

QString LearnerRuns::firstLearnerName() const
{
    const QString current = m_first.login().currentLearner();
    if (!current.isEmpty())
        return current;
    return m_options.login.isEmpty() ? QStringLiteral("主窗口") : m_options.login;
}

void LearnerRuns::updateLogNames()
{
    if (m_runs.empty() && !m_severalRan)
        return;
    // Once several learners have run, every line says whose it is to the end of the log.
    m_severalRan = true;
    m_first.window().setLogName(firstLearnerName());
    for (const auto& run : m_runs)
        run->window->window().setLogName(run->name);
}

void LearnerRuns::updateFirstClose()
{
    const bool others
        = std::any_of(m_runs.begin(), m_runs.end(), [](const auto& run) { return !run->closing; });
    m_first.window().setCloseQuestion(others ? kAllRunsQuestion : QString());
}

void LearnerRuns::report(int slot, int exitCode)
{
    auto it = m_exits.find(slot);
    if (it == m_exits.end() || it->second)
        return;
    it->second = exitCode;
    exitWhenAllEnded();
}

void LearnerRuns::exitWhenAllEnded()
{
    if (m_exits.empty())
        return;
    QList<int> codes;
    for (const auto& [s, code] : m_exits) {
        if (!code)
            return;
        codes << *code;
    }
    const int worst = worstExitCode(codes);
    if (m_exits.size() > 1)
        AppLog::instance().note(QStringLiteral("every learner's run has ended: exit code %1").arg(worst));
    QCoreApplication::exit(worst);
}

void LearnerRuns::forget(int slot)
{
    auto it = m_exits.find(slot);
    if (it == m_exits.end() || it->second)
        return;
    // A window the user closed leaves the tally; the others may all be done already.
    m_exits.erase(it);
    exitWhenAllEnded();
}

void LearnerRuns::onClosed(Run* run)
{
    if (run->closing)
        return;
    run->closing = true;
    AppLog::instance().note(
        QStringLiteral("the window of learner \"%1\" closed: its run ends").arg(run->name));
    LearnerWindow& lw = *run->window;
    lw.courses().stop(QStringLiteral("the learner's window closed"));
    lw.portalCheck().cancel();
    lw.window().tabs().releaseLoadWaits();
    forget(run->slot);
    // Its steps may never get to say they ended; the next learner need not wait.
    releaseScriptSlot(run);
    updateFirstClose();
    freeWhenQuiet(run);
}

bool LearnerRuns::isQuiet(Run& run) const
{
    LearnerWindow& lw = *run.window;
    // A login still under way resumes on the window's objects: they must outlive it.
    if (lw.courses().isStudying() || lw.courses().cycle().tickRunning() || lw.login().busy()
        || lw.portalCheck().running())
        return false;
    // So does any handler of the window that is still running (a check of the
    // player between two page calls, a dump, a box waiting for its answer).
    const QWidget* window = &lw.window();
    const bool handlerRuns = Guard::running([window](const QObject* from) {
        for (const QObject* o = from; o; o = o->parent()) {
            if (o == window)
                return true;
        }
        return false;
    }) > 0;
    if (handlerRuns)
        return false;
    const QList<WebPage*> pages = lw.window().tabs().findChildren<WebPage*>();
    return std::none_of(pages.begin(), pages.end(),
        [](const WebPage* page) { return page->pendingCalls() > 0 || page->openDialogs() > 0; });
}

void LearnerRuns::endDialogs(Run& run)
{
    // Nobody answers the dialogs of a closed window; their loops end as refused.
    const QList<WebPage*> pages = run.window->window().tabs().findChildren<WebPage*>();
    for (WebPage* page : pages) {
        if (page->openDialogs() > 0)
            page->dismissDialogs();
    }
}

void LearnerRuns::freeWhenQuiet(Run* run)
{
    // Each part that settles says so, and the quiet time starts again: a part
    // that settled has just run. When it runs out, a part still busy (one that
    // has not settled yet, or a handler that says nothing) makes it start again.
    run->quiet = std::make_unique<QTimer>();
    QTimer* quiet = run->quiet.get();
    quiet->setSingleShot(true);
    quiet->setInterval(std::max(m_clock.scaled(kQuietNominalMs), kQuietRealFloorMs));
    LearnerWindow& lw = *run->window;
    const auto again = [quiet] { quiet->start(); };
    connect(&lw.window().tabs(), &TabHost::pageCallsSettled, quiet, again);
    connect(&lw.courses(), &CourseAutomation::settled, quiet, again);
    connect(&lw.courses().cycle(), &StudyCycle::settled, quiet, again);
    connect(&lw.login(), &LoginFlow::settled, quiet, again);
    connect(&lw.portalCheck(), &PortalCheck::settled, quiet, again);
    connect(quiet, &QTimer::timeout, this, [this, run] {
        // A dialog a page opened since the close is ended as well.
        endDialogs(*run);
        if (isQuiet(*run))
            free(run);
        else
            run->quiet->start();
    });
    endDialogs(*run);
    quiet->start();
}

void LearnerRuns::free(Run* run)
{
    const auto it
        = std::find_if(m_runs.begin(), m_runs.end(), [run](const auto& r) { return r.get() == run; });
    if (it == m_runs.end())
        return;
    const QString name = run->name;
    std::unique_ptr<Run> gone = std::move(*it);
    m_runs.erase(it);
    // Its timer is on the stack (this is its timeout): it goes later, and says nothing more.
    QTimer* quiet = gone->quiet.release();
    quiet->disconnect();
    quiet->deleteLater();
    gone.reset();
    AppLog::instance().note(
        QStringLiteral("the window of learner \"%1\" and its browser profile are freed").arg(name));
    emit windowFreed(name);
}

void LearnerRuns::stopOn(QuitSignals& quit)
{
    connect(&quit, &QuitSignals::received, this, [this](int signalNumber) {
        for (const auto& run : m_runs) {
            if (QuitSignals::interrupts(signalNumber))
                run->window->history().interrupt(QuitSignals::name(signalNumber));
            run->window->courses().stop(QuitSignals::name(signalNumber));
        }
    });
    // The session manager asks before it ends the program, as a shutdown does.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this] {
        const QString reason = QStringLiteral("session end");
        m_first.history().interrupt(reason);
        for (const auto& run : m_runs)
            run->window->history().interrupt(reason);
    });
}
