#include "app/Application.h"

#include "app/AppContext.h"
#include "app/AppLog.h"
#include "app/Clock.h"
#include "app/DataFolder.h"
#include "app/MainWindow.h"
#include "app/PubData.h"
#include "app/ScriptRunner.h"
#include "app/Settings.h"
#include "portal/LoginFlow.h"
#include "portal/LoginPanel.h"
#include "store/LearnerCli.h"
#include "store/LearnerDialog.h"
#include "store/LearnerStore.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

#include <memory>

namespace {

QString caption(const Settings& settings)
{
    return QStringLiteral("Veltrano挂机助手Z2016-02 (") + settings.captionSuffix + QLatin1Char(')');
}

// The one place that decides which main window the run gets.
std::unique_ptr<MainWindow> createMainWindow(AppContext& ctx)
{
    auto window = std::make_unique<MainWindow>(ctx);
    window->setWindowTitle(caption(ctx.settings));
    return window;
}

// A failed write is told and start-up goes on; the boxes are not waited for.
void reportStartupFailures(const QStringList& failures, QWidget* window, bool headless)
{
    for (const QString& text : failures) {
        AppLog::instance().message(text);
        if (headless)
            continue;
        auto* box = new QMessageBox(QMessageBox::Critical, window->windowTitle(), text, QMessageBox::Ok, window);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    }
}

} // namespace

int Application::run(const CommandLine& cl)
{
    AppLog::instance().setEchoToStdout(cl.headless);
    const Settings settings = Settings::load(cl.configFile.isEmpty() ? Settings::defaultPath() : cl.configFile);
    Clock clock(cl.timeScale.value_or(settings.timeScale));

    PubData pub;
    pub.dataDir = DataFolder::path(cl.dataDir);
    if (cl.learnersCommand)
        return LearnerCli::run(cl, pub.dataDir, settings);

    DataFolder::create(pub.dataDir);
    AppLog::instance().openFile(pub.dataDir);
    AppLog::instance().note(QStringLiteral("kovrel %1 starting, data folder %2")
                                .arg(QCoreApplication::applicationVersion(), pub.dataDir));
    const QStringList failures = DataFolder::prepare(pub.dataDir, settings.storePassword, settings.portalIndexUrl());
    LearnerStore store(DataFolder::storePath(pub.dataDir), settings.storePassword);

    AppContext ctx{settings, pub, clock, store, cl};
    const auto window = createMainWindow(ctx);
    LoginFlow login(ctx, *window);
    window->setCurrentUserHook([&login] { login.refreshCurrentUser(); });
    auto* loginPanel = new LoginPanel(ctx, *window, login, window.get());
    auto* learnerDialog = new LearnerDialog(store, settings, *window, window.get());
    if (auto* button = window->findChild<QAbstractButton*>(QStringLiteral("Btn_xygn")))
        QObject::connect(button, &QAbstractButton::clicked, learnerDialog, &LearnerDialog::openDialog);
    ScriptRunner script(ctx, *window, *loginPanel);

    window->showMaximized();
    reportStartupFailures(failures, window.get(), cl.headless);
    script.start();
    return QApplication::exec();
}
