#include "app/Application.h"

#include "app/AppContext.h"
#include "app/AppLog.h"
#include "app/Clock.h"
#include "app/DataFolder.h"
#include "app/DemoPortal.h"
#include "app/DemoSetup.h"
#include "app/Guard.h"
#include "app/MainWindow.h"
#include "app/PubData.h"
#include "app/ScriptRunner.h"
#include "app/Settings.h"
#include "browser/DialogSweep.h"
#include "browser/PageDump.h"
#include "courses/CourseAutomation.h"
#include "portal/LoginFlow.h"
#include "portal/LoginPanel.h"
#include "store/LearnerCli.h"
#include "store/LearnerDialog.h"
#include "store/LearnerStore.h"
#include "update/UpdateNotice.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTextStream>

#include <memory>

namespace {

// The one place that decides which main window the run gets.
std::unique_ptr<MainWindow> createMainWindow(AppContext& ctx)
{
    auto window = std::make_unique<MainWindow>(ctx);
    new DialogSweep(window.get(), ctx.clock);
    new PageDump(*window, window.get());
    window->setStartupHook([w = window.get(), &ctx] {
        Guard::detach(UpdateNotice(*w, ctx.settings.updateHost, ctx.settings.updatePath, ctx.pub.dataDir),
                      QStringLiteral("UpdateNotice"));
    });
    window->showMaximized();
    return window;
}

// A failed write is told and start-up goes on; the boxes are not waited for.
QCoro::Task<> tellStartupFailure(MainWindow* window, QString text)
{
    co_await window->message(QMessageBox::Critical, text);
}

void connectLearnerDialog(AppContext& ctx, MainWindow& window)
{
    auto* dialog = new LearnerDialog(ctx.store, ctx.settings, window, &window);
    if (auto* button = window.findChild<QAbstractButton*>(QStringLiteral("Btn_xygn")))
        QObject::connect(button, &QAbstractButton::clicked, dialog, &LearnerDialog::openDialog);
}

} // namespace

int Application::run(const CommandLine& commandLine)
{
    CommandLine cl = commandLine;
    AppLog::instance().setEchoToStdout(cl.headless);
    Settings settings = Settings::load(cl.configFile.isEmpty() ? Settings::defaultPath() : cl.configFile);
    Clock clock(cl.timeScale.value_or(cl.demo ? DemoSetup::kDefaultTimeScale : settings.timeScale));

    PubData pub;
    pub.dataDir = cl.demo ? DemoSetup::dataDir(cl.dataDir) : DataFolder::path(cl.dataDir);
    if (cl.learnersCommand)
        return LearnerCli::run(cl, pub.dataDir, settings);

    DataFolder::create(pub.dataDir);
    AppLog::instance().openFile(pub.dataDir);
    AppLog::instance().note(QStringLiteral("kovrel %1 starting, data folder %2")
                                .arg(QCoreApplication::applicationVersion(), pub.dataDir));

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

    const QStringList failures = DataFolder::prepare(pub.dataDir, settings.storePassword, settings.portalIndexUrl());
    LearnerStore store(DataFolder::storePath(pub.dataDir), settings.storePassword);
    if (demo)
        DemoSetup::prepareStore(store, demo->baseUrl());

    AppContext ctx{settings, pub, clock, store, cl};
    const auto window = createMainWindow(ctx);
    if (demo)
        window->setStatus(DemoSetup::statusText(demo->baseUrl(), clock.timeScale()));
    connectLearnerDialog(ctx, *window);

    LoginFlow login(ctx, *window);
    window->setCurrentUserHook([&login] { login.refreshCurrentUser(); });
    auto* loginPanel = new LoginPanel(ctx, *window, login, window.get());
    CourseAutomation courses(ctx, *window, login);
    ScriptRunner script(ctx, *window, *loginPanel);
    script.setAutoStarter([&courses](int mode) { return courses.start(mode); });
    if (cl.exitWhenDone)
        QObject::connect(&courses, &CourseAutomation::runEnded, [] { QCoreApplication::exit(0); });
    script.start();

    for (const QString& text : failures)
        Guard::detach(tellStartupFailure(window.get(), text), QStringLiteral("start-up"));
    const int exitCode = QApplication::exec();
    // The login ends before the window that calls it on every page load.
    window->setCurrentUserHook({});
    return exitCode;
}
