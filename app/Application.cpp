#include "app/Application.h"

#include "app/AppContext.h"
#include "app/AppLog.h"
#include "app/Clock.h"
#include "app/MainWindow.h"
#include "app/PubData.h"
#include "app/ScriptRunner.h"
#include "app/Settings.h"
#include "portal/LoginFlow.h"
#include "portal/LoginPanel.h"
#include "store/LearnerDialog.h"
#include "store/LearnerStore.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QStandardPaths>

namespace {

QString defaultDataDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
           + QStringLiteral("/pelmar/kovrel_201501/");
}

} // namespace

int Application::run(const CommandLine& cl)
{
    AppLog::instance().setEchoToStdout(cl.headless);
    const Settings settings = Settings::load(cl.configFile.isEmpty() ? Settings::defaultPath() : cl.configFile);
    Clock clock(cl.timeScale.value_or(settings.timeScale));

    PubData pub;
    pub.dataDir = QDir(cl.dataDir.isEmpty() ? defaultDataDir() : cl.dataDir).absolutePath() + QLatin1Char('/');
    QDir().mkpath(pub.dataDir);
    AppLog::instance().openFile(pub.dataDir);

    LearnerStore store(pub.dataDir + QStringLiteral("dbase.fgb"), settings.storePassword);
    AppContext ctx{settings, pub, clock, store, cl};
    MainWindow window(ctx);
    LoginFlow login(ctx, window);
    window.setCurrentUserHook([&login] { login.refreshCurrentUser(); });
    auto* loginPanel = new LoginPanel(ctx, window, login, &window);
    auto* learnerDialog = new LearnerDialog(store, settings, window, &window);
    if (auto* button = window.findChild<QAbstractButton*>(QStringLiteral("Btn_xygn")))
        QObject::connect(button, &QAbstractButton::clicked, learnerDialog, &LearnerDialog::openDialog);
    ScriptRunner script(ctx, window, *loginPanel);

    window.showMaximized();
    script.start();
    return QApplication::exec();
}
