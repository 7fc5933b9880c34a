#include "app/Application.h"

#include "app/DemoPortal.h"
#include "app/DemoSetup.h"
#include "app/LearnerCli.h"
#include "app/ScriptRunner.h"
#include "app/StartupFiles.h"
#include "browser/DialogSweep.h"
#include "browser/PageDump.h"
#include "browser/Workspace.h"
#include "core/AppLog.h"
#include "core/Clock.h"
#include "core/DataFolder.h"
#include "core/Guard.h"
#include "core/NetworkWait.h"
#include "core/Settings.h"
#include "courses/CourseAutomation.h"
#include "portal/LoginFlow.h"
#include "portal/LoginPanel.h"
#include "store/LearnerDialog.h"
#include "store/LearnerStore.h"
#include "ui/MainWindow.h"
#include "ui/StudyPanel.h"
#include "ui/ToolbarRow.h"
#include "update/UpdateNotice.h"

#include <QApplication>
#include <QTextStream>

#include <memory>

namespace {

// A failed write is told and start-up goes on; the boxes are not waited for.
QCoro::Task<> tellStartupFailure(MainWindow* window, QString text)
{
    co_await window->showMessage(MessageIcon::Critical, text);
}

// The window may be gone when the check ends: it is asked for again afterwards.
QCoro::Task<> checkForUpdate(QPointer<MainWindow> window, Settings settings, QString dataDir)
{
    const bool newer = co_await showUpdateNotice(*window, settings.updateHost, settings.updatePath, dataDir);
    if (newer && window)
        window->toolbar().showNewVersionHint();
}

// The window with what only the window needs: the page-dialog sweep, the page
// dump behind its hidden button, the learner dialog and the update check.
std::unique_ptr<MainWindow> createMainWindow(
    const CommandLine& cl, const Settings& settings, const Clock& clock, LearnerStore& store, const QString& dataDir)
{
    auto window = std::make_unique<MainWindow>(settings, clock, store, dataDir);
    MainWindow* w = window.get();
    w->setUnattended(cl.headless);
    new DialogSweep(w, clock);
    auto* dump = new PageDump(w->tabs(), w->page(), w, w);
    QObject::connect(&w->toolbar(), &ToolbarRow::pageAnalysisRequested, dump, &PageDump::start);
    auto* learners = new LearnerDialog(store, settings, *w, w);
    QObject::connect(&w->toolbar(), &ToolbarRow::learnersRequested, learners, &LearnerDialog::openDialog);
    QObject::connect(w, &MainWindow::homePageLoaded, w, [w, &settings, dataDir] {
        Guard::detach(checkForUpdate(w, settings, dataDir), QStringLiteral("UpdateNotice"));
    });
    w->showMaximized();
    return window;
}

void connectCourseButtons(ToolbarRow& toolbar, CourseAutomation& courses)
{
    QObject::connect(&toolbar, &ToolbarRow::unfinishedCoursesRequested, &courses,
        [&courses] { courses.startFromButton(StudyMode::UnfinishedCourses); });
    QObject::connect(&toolbar, &ToolbarRow::specialClassRequested, &courses,
        [&courses] { courses.startFromButton(StudyMode::SpecialClass); });
}

} // namespace

int Application::run(const CommandLine& commandLine)
{
    CommandLine cl = commandLine;
    AppLog::instance().setEchoToStdout(cl.headless);
    Settings settings = Settings::load(cl.configFile.isEmpty() ? Settings::defaultPath() : cl.configFile);
    Clock clock(cl.timeScale.value_or(cl.demo ? DemoSetup::kDefaultTimeScale : settings.timeScale));

    const QString dataDir = cl.demo ? DemoSetup::dataDir(cl.dataDir) : DataFolder::path(cl.dataDir);
    if (cl.learnersCommand)
        return LearnerCli::run(cl, dataDir, settings);

    DataFolder::create(dataDir);
    AppLog::instance().openFile(dataDir);
    AppLog::instance().note(QStringLiteral("kovrel %1 starting, data folder %2")
                                .arg(QCoreApplication::applicationVersion(), dataDir));

    // The demo's simulator is up before anything reads the portal's address.
    std::unique_ptr<DemoPortal> demo;
    if (cl.demo) {
        demo = std::make_unique<DemoPortal>(clock.timeScale());
        const std::optional<QString> baseUrl = demo->startNow();
        if (!baseUrl) {
            QTextStream(stderr) << "kovrel: the demo portal did not start: " << demo->errorString() << Qt::endl;
            return 1;
        }
        DemoSetup::adjust(settings, cl, *baseUrl);
    }

    const QStringList failures = StartupFiles::prepare(dataDir, settings.storePassword, settings.portalIndexUrl());
    LearnerStore store(DataFolder::storePath(dataDir), settings.storePassword);
    if (demo)
        DemoSetup::prepareStore(store, demo->baseUrl());

    const auto window = createMainWindow(cl, settings, clock, store, dataDir);
    if (demo)
        window->setStatus(DemoSetup::statusText(demo->baseUrl(), clock.timeScale()));
    NetworkWait waits(clock, *window);
    const Workspace workspace { window->tabs(), window->page(), *window, clock, waits };

    LoginFlow login(workspace, store);
    QObject::connect(window.get(), &MainWindow::currentUserWanted, &login, &LoginFlow::refreshCurrentUser);
    auto* loginPanel = new LoginPanel(workspace, store, login, window->toolbar().loginButton(), window.get());
    QObject::connect(&window->toolbar(), &ToolbarRow::loginRequested, loginPanel, &LoginPanel::start);

    CourseAutomation courses(workspace, login, window->studyPanel(), settings.portalLoginUrl(), window.get());
    courses.setAnswers(cl.dialogAnswers());
    connectCourseButtons(window->toolbar(), courses);

    ScriptRunner script(cl, settings.portalHost, workspace, *loginPanel);
    script.setAutoStarter([&courses](StudyMode mode) { return courses.start(mode); });
    if (cl.exitWhenDone)
        QObject::connect(&courses, &CourseAutomation::runEnded, [] { QCoreApplication::exit(0); });
    script.start();

    for (const QString& text : failures)
        Guard::detach(tellStartupFailure(window.get(), text), QStringLiteral("start-up"));
    return QApplication::exec();
}
