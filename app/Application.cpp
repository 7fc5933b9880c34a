#include "app/Application.h"

#include "app/CheckCommand.h"
#include "app/CliOutput.h"
#include "app/DemoPortal.h"
#include "app/DemoSetup.h"
#include "app/ExitCode.h"
#include "app/LearnerCli.h"
#include "app/LearnerRuns.h"
#include "app/LearnerWindow.h"
#include "app/QuitSignals.h"
#include "app/ReportCli.h"
#include "app/RunNotices.h"
#include "app/RunningWindow.h"
#include "app/ScriptRunner.h"
#include "app/StartupFiles.h"
#include "app/StoreCli.h"
#include "browser/PageBridge.h"
#include "browser/TabHost.h"
#include "browser/Workspace.h"
#include "core/AppLog.h"
#include "core/Clock.h"
#include "core/DataFolder.h"
#include "core/FolderLock.h"
#include "core/Guard.h"
#include "core/Settings.h"
#include "courses/CourseAutomation.h"
#include "courses/CoursePage.h"
#include "courses/CourseRules.h"
#include "history/HistoryRecorder.h"
#include "history/HistoryStore.h"
#include "history/RunResume.h"
#include "portal/LoginFlow.h"
#include "store/DesktopKeyring.h"
#include "store/LearnerStore.h"
#include "ui/Language.h"
#include "ui/MainWindow.h"
#include "ui/WindowFit.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTextStream>

#include <memory>

namespace {

// A failed write is told and start-up goes on; the boxes are not waited for.
QCoro::Task<> tellStartupFailure(MainWindow* window, LogText text)
{
    co_await window->showMessage(MessageIcon::Critical, text);
}

// Nothing is started: the file may hold the store password, and the defaults
// would create or open the learner database under another one.
int refuseSettings(const CommandLine& cl, const QString& dataDir, const QString& file, const QString& why)
{
    if (cl.learnersCommand || cl.storeCommand)
        return CliOutput::refuse(QStringLiteral("the settings file %1 cannot be read: %2").arg(file, why));
    const LogText text = LogText::composed(QT_TRANSLATE_NOOP("Log", "无法读取设置文件 %1：%2。"), file, why)
        + LogText(QT_TRANSLATE_NOOP(
            "Log", "设置文件中可能有学员数据库的密码，程序不能以默认设置运行，请检查该文件后重新启动。"));
    // For the log alone: the refusal is told whether or not it can be kept.
    (void)DataFolder::create(dataDir);
    AppLog::instance().openFile(dataDir);
    AppLog::instance().message(text.source());
    if (!cl.headless) {
        // The file that would name the language is the one that cannot be read: the locale decides.
        Language::install(Language::choose(QString()));
        QMessageBox box(QMessageBox::Critical, QCoreApplication::translate("MainWindow", "错误"),
            text.shown(), QMessageBox::Ok);
        box.setObjectName(QStringLiteral("kovrelMessage"));
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
    return Application::kSettingsRefused;
}

int refuseBusyFolder(const CommandLine& cl, const QString& dataDir, const FolderLock& lock)
{
    const QString why = QStringLiteral("the data folder %1 is in use: %2").arg(dataDir, lock.holderText());
    AppLog::instance().note(why);
    QTextStream(stderr) << "kovrel: " << AppLog::oneLine(why) << Qt::endl;
    if (!cl.headless && RunningWindow::bringForward(dataDir)) {
        AppLog::instance().note(QStringLiteral("the running kovrel's window was brought to the front"));
        QTextStream(stderr) << "kovrel: the running kovrel's window was brought to the front" << Qt::endl;
        return ExitCode::BadCommand;
    }
    if (!cl.headless) {
        const QString holder = lock.holderPid() > 0 ? QString::number(lock.holderPid()) : QStringLiteral("?");
        const LogText text = LogText::composed(
            QT_TRANSLATE_NOOP("Log",
                "数据文件夹 %1 正在被另一个 kovrel（进程 %2）使用：同一个数据文件夹只能由一个 kovrel 学习。"
                "请使用已经打开的窗口，或者先退出它。"),
            dataDir, holder);
        QMessageBox box(QMessageBox::Warning, QCoreApplication::translate("MainWindow", "错误"), text.shown(),
            QMessageBox::Ok);
        box.setObjectName(QStringLiteral("kovrelMessage"));
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
    return ExitCode::BadCommand;
}

// True when tab 0 shows the learner's list of unfinished courses with none
// left: the portal then shows no course table (or an empty one) on its own,
// greeting page.
QCoro::Task<bool> listRanOut(Workspace ws)
{
    co_await ws.tabs.settle(0);
    try {
        CoursePage page(ws.page);
        const int table = co_await page.findCourseTable(0);
        if (table >= 0)
            co_return CourseRules::runOut(co_await ws.page.tableRowCount(0, table));
        const std::optional<QString> text = co_await ws.page.pageText(0);
        co_return text&& LoginFlow::showsUserGreeting(*text);
    } catch (const PageError&) {
        co_return false;
    }
}

void endCarriedAsRanOut(LearnerWindow* learner, qint64 carried, bool exitWhenDone)
{
    learner->history().endCarriedAsRanOut();
    AppLog::instance().note(
        QStringLiteral("--resume: run %1 has no course left on its list: it ends as ran out").arg(carried));
    learner->window().setStatus(
        LogText(QT_TRANSLATE_NOOP("Log", "上次的学习已经没有未完成的课程，无需继续。")));
    if (exitWhenDone)
        QCoreApplication::exit(ExitCode::RanOut);
}

// A carried-on run whose list has nothing left ran out before its end could
// be written: it ends so, instead of a start that fails and is retried for ever.
// Auto-switch 2 learns it from its own start, which reads the chosen courses.
QCoro::Task<bool> startOrEndCarried(CourseAutomation* courses, LearnerWindow* learner, StudyMode mode,
    DialogAnswers answers, bool exitWhenDone)
{
    const qint64 carried = learner->history().carriedOn();
    if (carried > 0 && mode == StudyMode::UnfinishedCourses && co_await listRanOut(learner->workspace())) {
        endCarriedAsRanOut(learner, carried, exitWhenDone);
        co_return true;
    }
    const bool started = co_await courses->startAnswered(mode, answers);
    if (!started && carried > 0 && mode == StudyMode::SpecialClass && courses->chosenCoursesAllFinished()) {
        endCarriedAsRanOut(learner, carried, exitWhenDone);
        co_return true;
    }
    co_return started;
}

// The run the history has no end for, offered once the window is up: carried on
// through the script, or given its end as interrupted so that it is not offered again.
QCoro::Task<> offerResume(QPointer<MainWindow> window, HistoryRun run, CommandLine* cl, ScriptRunner* script,
    QPointer<CourseAutomation> courses, HistoryRecorder* recorder)
{
    const bool yes = co_await window->askYesNo(MessageIcon::None, RunResume::question(run));
    if (!window || !courses)
        co_return;
    if (!yes) {
        recorder->leaveInterrupted(run.id);
        co_return;
    }
    cl->carryOn(RunResume::script(run));
    if (cl->quickSwitch)
        courses->cycle().setQuickSwitch(true);
    recorder->carryOn(run.id);
    script->start();
}

QCoro::Task<> tellDemoFinished(QPointer<MainWindow> window)
{
    if (window)
        co_await window->showMessage(MessageIcon::Information, DemoSetup::finishedText());
}

} // namespace

bool Application::installQtTranslations()
{
    return Language::install(QStringLiteral("zh"));
}

namespace {

// The learners and store commands' stdout carries their own output, the check's its lines.
void echoLogFor(const CommandLine& cl)
{
    AppLog::instance().setEchoToStdout(
        cl.headless && !cl.learnersCommand && !cl.storeCommand && !cl.checkCommand);
}

// The settings file, with the command line's own choices laid over it; the
// exit code when the file cannot be read.
std::optional<int> loadSettings(const CommandLine& cl, const QString& dataDir, Settings& settings)
{
    const QString configFile = cl.configFile.isEmpty() ? Settings::defaultPath() : cl.configFile;
    Result<Settings> loaded = Settings::load(configFile);
    if (!loaded)
        return refuseSettings(cl, dataDir, configFile, loaded.reason().source());
    settings = std::move(loaded).value();
    if (cl.quickSwitch)
        settings.quickSwitch = true;
    return std::nullopt;
}

void openLogAndLanguage(const QString& dataDir, const Settings& settings)
{
    // For the log; a folder that cannot be made is told with the start-up files.
    (void)DataFolder::create(dataDir);
    AppLog::instance().openFile(dataDir);
    AppLog::instance().note(QStringLiteral("kovrel %1 starting, data folder %2")
                                .arg(QCoreApplication::applicationVersion(), dataDir));
    Language::install(Language::choose(settings.language));
    WindowFit::install();
}

// Held until the program ends; the commands that return before it may run beside it.
std::optional<int> holdDataFolder(const CommandLine& cl, const QString& dataDir, FolderLock& lock)
{
    switch (lock.take()) {
    case FolderLock::Taken::Held:
        break;
    case FolderLock::Taken::Busy:
        return refuseBusyFolder(cl, dataDir, lock);
    case FolderLock::Taken::Unwritable:
        // Its files cannot be written either: the start goes on and says what fails.
        AppLog::instance().note(
            QStringLiteral("the data folder %1 is not locked: %2").arg(dataDir, lock.holderText()));
        break;
    }
    return std::nullopt;
}

// The run the history has no end for. With --resume the command line becomes
// the script that carries it on; an exit code when the start ends here.
std::optional<int> findUnfinishedRun(
    CommandLine& cl, Settings& settings, const QString& dataDir, std::optional<HistoryRun>& unfinished)
{
    Result<std::optional<HistoryRun>> found = std::optional<HistoryRun>();
    if (!cl.demo)
        found = RunResume::unfinishedRun(dataDir);
    unfinished = found.value_or(std::nullopt);
    if (!cl.resume)
        return std::nullopt;
    if (!found) {
        // "Nothing to resume" would be a guess: the run to carry on may be in there.
        const QString why = QStringLiteral("--resume: the study history %1 cannot be read: %2")
                                .arg(HistoryStore::pathIn(dataDir), found.reason().source());
        AppLog::instance().note(why);
        QTextStream(stderr) << "kovrel: " << AppLog::oneLine(why) << Qt::endl;
        return Application::kSettingsRefused;
    }
    if (!unfinished) {
        AppLog::instance().note(QStringLiteral("--resume: the history holds no run without an end"));
        if (cl.exitWhenDone)
            return ExitCode::RanOut;
        return std::nullopt;
    }
    cl.carryOn(RunResume::script(*unfinished));
    if (cl.quickSwitch)
        settings.quickSwitch = true;
    return std::nullopt;
}

// The demo's simulator is up before anything reads the portal's address.
std::optional<int> startDemoPortal(
    CommandLine& cl, Settings& settings, const Clock& clock, std::unique_ptr<DemoPortal>& demo)
{
    if (!cl.demo)
        return std::nullopt;
    demo = std::make_unique<DemoPortal>(clock.timeScale());
    demo->setLearners(cl.demoLearners);
    const std::optional<QString> baseUrl = demo->startNow();
    if (!baseUrl) {
        QTextStream(stderr) << "kovrel: the demo portal did not start: " << demo->errorString() << Qt::endl;
        return 1;
    }
    DemoSetup::adjust(settings, cl, *baseUrl);
    return std::nullopt;
}

void showFirstWindow(
    LearnerWindow& learner, const CommandLine& cl, const DemoPortal* demo, const Clock& clock)
{
    MainWindow& window = learner.window();
    window.setUnattended(cl.headless);
    window.showMaximisedAtUsableSize();
    if (demo) {
        const LogText note = DemoSetup::statusText(demo->baseUrl(), clock.timeScale());
        window.setStatus(note);
        // Later status texts replace the note; the strip keeps it in sight for the whole run.
        window.setBanner(note.shown());
    }
}

// The first window's study: the command line answers its dialogs when headless,
// a signal stops it, the demo's end is told in a box.
void wireFirstStudy(LearnerWindow& learner, const CommandLine& cl, QuitSignals& quitSignals, bool demo)
{
    CourseAutomation& courses = learner.courses();
    MainWindow& window = learner.window();
    // Headless, nobody can answer a dialog: every start takes the command line's answers.
    if (cl.headless)
        courses.setAnswers(cl.dialogAnswers());
    QObject::connect(&quitSignals, &QuitSignals::received, &courses, [&courses, &learner](int signalNumber) {
        const QString name = QuitSignals::name(signalNumber);
        AppLog::instance().note(QStringLiteral("%1 received: stopping the study and exiting").arg(name));
        if (QuitSignals::interrupts(signalNumber))
            learner.history().interrupt(name);
        courses.stop(name);
        QCoreApplication::exit(128 + signalNumber);
    });
    if (demo && !cl.headless && !cl.exitWhenDone) {
        QPointer<MainWindow> shown = &window;
        QObject::connect(&courses, &CourseAutomation::runEnded, &window, [shown](RunEnd how) {
            // A demo given up is told by its status text; the box describes a whole run.
            if (how == RunEnd::RanOut)
                Guard::detach(tellDemoFinished(shown), QStringLiteral("demo end"));
        });
    }
}

void tellStartupFailures(MainWindow& window, const QList<LogText>& failures)
{
    for (const LogText& text : failures)
        Guard::detach(tellStartupFailure(&window, text), QStringLiteral("start-up"));
}

} // namespace

int Application::run(const CommandLine& commandLine)
{
    CommandLine cl = commandLine;
    // The report reads the data folder's history and nothing else.
    if (cl.reportCommand)
        return ReportCli::run(cl, DataFolder::path(cl.dataDir));
    echoLogFor(cl);
    const QString dataDir = cl.demo ? DemoSetup::dataDir(cl.dataDir) : DataFolder::path(cl.dataDir);
    Settings settings;
    if (const std::optional<int> ended = loadSettings(cl, dataDir, settings))
        return *ended;
    Clock clock(cl.timeScale.value_or(cl.demo ? DemoSetup::kDefaultTimeScale : settings.timeScale));
    if (cl.learnersCommand)
        return LearnerCli::run(cl, dataDir, settings);
    if (cl.storeCommand)
        return StoreCli::run(cl, dataDir, settings, DesktopKeyring::kDefaultTimeoutMs);

    openLogAndLanguage(dataDir, settings);
    FolderLock folderLock(dataDir);
    if (const std::optional<int> ended = holdDataFolder(cl, dataDir, folderLock))
        return *ended;
    std::optional<HistoryRun> unfinished;
    if (const std::optional<int> ended = findUnfinishedRun(cl, settings, dataDir, unfinished))
        return *ended;
    // Before the simulator starts: a signal during start-up still ends the run the clean way.
    QuitSignals quitSignals;
    std::unique_ptr<DemoPortal> demo;
    if (const std::optional<int> ended = startDemoPortal(cl, settings, clock, demo))
        return *ended;

    StartupFiles::Prepared prepared = StartupFiles::prepareWithKey(
        dataDir, settings, settings.portalIndexUrl(), DesktopKeyring::kDefaultTimeoutMs);
    LearnerStore store(DataFolder::storePath(dataDir), std::move(prepared.storeKey));
    if (demo)
        DemoSetup::prepareStore(store, demo->baseUrl(), cl.demoLearners);
    LearnerWindow learner(settings, clock, store, dataDir);
    MainWindow& window = learner.window();
    showFirstWindow(learner, cl, demo.get(), clock);
    // Headless runs notify nothing, and have no window to bring forward: their log says it all.
    std::optional<RunningWindow> front;
    if (!cl.headless) {
        RunNotices::wire(learner, settings);
        front.emplace(dataDir, [&window] { window.bringToFront(); });
    }
    wireFirstStudy(learner, cl, quitSignals, demo != nullptr);

    if (cl.checkCommand) {
        if (const int refusedCheck = CheckCommand::refusal(store, cl.login))
            return refusedCheck;
        CheckCommand check(cl, learner);
        check.start();
        tellStartupFailures(window, prepared.failures);
        return QApplication::exec();
    }

    // Further learners study in windows of their own; --exit-when-done waits for all of them.
    LearnerRuns runs(settings, clock, store, dataDir, cl, learner);
    runs.stopOn(quitSignals);
    ScriptRunner script(cl, settings.portalHost, learner.workspace(), learner.loginPanel());
    CourseAutomation& courses = learner.courses();
    // The answers as the command line stands when the start comes: a resumed run fills it late.
    script.setAutoStarter([&courses, &cl, &learner](StudyMode mode) {
        return startOrEndCarried(&courses, &learner, mode, cl.dialogAnswers(), cl.exitWhenDone);
    });
    if (cl.resume && unfinished)
        learner.history().carryOn(unfinished->id);
    else if (unfinished && !cl.headless && cl.login.isEmpty())
        Guard::detach(offerResume(&window, *unfinished, &cl, &script, &courses, &learner.history()),
            QStringLiteral("resume offer"));
    runs.adoptFirstScript(script);
    runs.startScripts();
    script.start();
    tellStartupFailures(window, prepared.failures);
    return QApplication::exec();
}
