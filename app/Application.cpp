#include "app/Application.h"

#include "app/AppContext.h"
#include "app/AppLog.h"
#include "app/Clock.h"
#include "app/DataFolder.h"
#include "app/Guard.h"
#include "app/MainWindow.h"
#include "app/PubData.h"
#include "app/Settings.h"
#include "store/LearnerCli.h"
#include "store/LearnerStore.h"

#include <QApplication>
#include <QMessageBox>

#include <memory>

namespace {

// The one place that decides which main window the run gets.
std::unique_ptr<MainWindow> createMainWindow(AppContext& ctx)
{
    auto window = std::make_unique<MainWindow>(ctx);
    window->showMaximized();
    return window;
}

// A failed write is told and start-up goes on; the boxes are not waited for.
QCoro::Task<> tellStartupFailure(MainWindow* window, QString text)
{
    co_await window->message(QMessageBox::Critical, text);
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
    for (const QString& text : failures)
        Guard::detach(tellStartupFailure(window.get(), text), QStringLiteral("start-up"));
    return QApplication::exec();
}
