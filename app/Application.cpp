#include "app/Application.h"

#include "app/CliOutput.h"
#include "app/DemoPortal.h"
#include "app/DemoSetup.h"
#include "app/ExitCode.h"
#include "app/HistoryRecorder.h"
#include "app/LearnerCli.h"
#include "app/LearnerRuns.h"
#include "app/LearnerWindow.h"
#include "app/QuitSignals.h"
#include "app/ReportCli.h"
#include "app/RunNotices.h"
#include "app/RunResume.h"
#include "app/ScriptRunner.h"
#include "app/StartupFiles.h"
#include "app/StoreCli.h"
#include "core/AppLog.h"
#include "core/Clock.h"
#include "core/DataFolder.h"
#include "core/Guard.h"
#include "core/Settings.h"
#include "courses/CourseAutomation.h"
#include "store/DesktopKeyring.h"
#include "store/LearnerStore.h"
#include "ui/Language.h"
#include "ui/MainWindow.h"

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
        + LogText(QT_TRANSLATE_NOOP("Log",
            "设置文件中可能有学员数据库的密码，程序不能以默认设置运行，请检查该文件后重新启动。"));
    DataFolder::create(dataDir);
    AppLog::instance().openFile(dataDir);
    AppLog::instance().message(text.source());
    if (!cl.headless) {
        // The file that would name the language is the one that cannot be read: the locale decides.
        Language::install(Language::choose(QString()));
        QMessageBox box(QMessageBox::Critical, QCoreApplication::translate("MainWindow", "错误"), text.shown(),
            QMessageBox::Ok);
        box.setObjectName(QStringLiteral("kovrelMessage"));
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
    return Application::kSettingsRefused;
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
    RunResume::script(run, *cl);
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

int Application::run(const CommandLine& commandLine)
{
    CommandLine cl = commandLine;
    // The report reads the data folder's history and nothing else.
    if (cl.reportCommand)
        return ReportCli::run(cl, DataFolder::path(cl.dataDir));
    // The learners commands' stdout carries their own output.
    AppLog::instance().setEchoToStdout(cl.headless && !cl.learnersCommand && !cl.storeCommand);
    const QString configFile = cl.configFile.isEmpty() ? Settings::defaultPath() : cl.configFile;
    QString why;
    const std::optional<Settings> loaded = Settings::load(configFile, &why);
    const QString dataDir = cl.demo ? DemoSetup::dataDir(cl.dataDir) : DataFolder::path(cl.dataDir);
    if (!loaded)
        return refuseSettings(cl, dataDir, configFile, why);
    Settings settings = *loaded;
    if (cl.quickSwitch)
        settings.quickSwitch = true;
    Clock clock(cl.timeScale.value_or(cl.demo ? DemoSetup::kDefaultTimeScale : settings.timeScale));

    if (cl.learnersCommand)
        return LearnerCli::run(cl, dataDir, settings);
    if (cl.storeCommand)
        return StoreCli::run(cl, dataDir, settings, DesktopKeyring::kDefaultTimeoutMs);

    DataFolder::create(dataDir);
    AppLog::instance().openFile(dataDir);
    AppLog::instance().note(QStringLiteral("kovrel %1 starting, data folder %2")
                                .arg(QCoreApplication::applicationVersion(), dataDir));
    Language::install(Language::choose(settings.language));
    const std::optional<HistoryRun> unfinished = cl.demo ? std::nullopt : RunResume::unfinishedRun(dataDir);
    if (cl.resume) {
        if (!unfinished) {
            AppLog::instance().note(QStringLiteral("--resume: the history holds no run without an end"));
            if (cl.exitWhenDone)
                return ExitCode::RanOut;
        } else {
            RunResume::script(*unfinished, cl);
            if (cl.quickSwitch)
                settings.quickSwitch = true;
        }
    }
    // Before the simulator starts: a signal during start-up still ends the run the clean way.
    QuitSignals quitSignals;

    // The demo's simulator is up before anything reads the portal's address.
    std::unique_ptr<DemoPortal> demo;
    if (cl.demo) {
        demo = std::make_unique<DemoPortal>(clock.timeScale());
        demo->setLearners(cl.demoLearners);
        const std::optional<QString> baseUrl = demo->startNow();
        if (!baseUrl) {
            QTextStream(stderr) << "kovrel: the demo portal did not start: " << demo->errorString() << Qt::endl;
            return 1;
        }
        DemoSetup::adjust(settings, cl, *baseUrl);
    }

    StartupFiles::Prepared prepared = StartupFiles::prepareWithKey(
        dataDir, settings, settings.portalIndexUrl(), DesktopKeyring::kDefaultTimeoutMs);
    const QList<LogText> failures = prepared.failures;
    LearnerStore store(DataFolder::storePath(dataDir), std::move(prepared.storeKey));
    if (demo)
        DemoSetup::prepareStore(store, demo->baseUrl(), cl.demoLearners);

    LearnerWindow learner(settings, clock, store, dataDir);
    MainWindow& window = learner.window();
    window.setUnattended(cl.headless);
    window.showMaximisedAtUsableSize();
    if (demo) {
        const LogText note = DemoSetup::statusText(demo->baseUrl(), clock.timeScale());
        window.setStatus(note);
        // Later status texts replace the note; the strip keeps it in sight for the whole run.
        window.setBanner(note.shown());
    }
    // Headless runs notify nothing: their log says it all.
    if (!cl.headless)
        RunNotices::wire(learner, settings);
    CourseAutomation& courses = learner.courses();
    // Headless, nobody can answer a dialog: every start takes the command line's answers.
    if (cl.headless)
        courses.setAnswers(cl.dialogAnswers());
    QObject::connect(&quitSignals, &QuitSignals::received, &courses, [&courses](int signalNumber) {
        const QString name = QuitSignals::name(signalNumber);
        AppLog::instance().note(QStringLiteral("%1 received: stopping the study and exiting").arg(name));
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

    // Further learners study in windows of their own; --exit-when-done waits for all of them.
    LearnerRuns runs(settings, clock, store, dataDir, cl, learner);
    runs.stopOn(quitSignals);
    ScriptRunner script(cl, settings.portalHost, learner.workspace(), learner.loginPanel());
    // The answers as the command line stands when the start comes: a resumed run fills it late.
    script.setAutoStarter([&courses, &cl](StudyMode mode) { return courses.startAnswered(mode, cl.dialogAnswers()); });
    if (cl.resume && unfinished)
        learner.history().carryOn(unfinished->id);
    else if (unfinished && !cl.headless && cl.login.isEmpty())
        Guard::detach(offerResume(&window, *unfinished, &cl, &script, &courses, &learner.history()),
            QStringLiteral("resume offer"));
    runs.adoptFirstScript(script);
    runs.startScripts();
    script.start();

    for (const LogText& text : failures)
        Guard::detach(tellStartupFailure(&window, text), QStringLiteral("start-up"));
    return QApplication::exec();
}
