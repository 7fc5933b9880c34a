#include "app/Application.h"

#include "app/AppContext.h"
#include "app/AppLog.h"
#include "app/Clock.h"
#include "app/MainWindow.h"
#include "app/PubData.h"
#include "app/ScriptRunner.h"
#include "app/Settings.h"
#include "courses/CourseAutomation.h"
#include "portal/LoginFlow.h"
#include "portal/LoginPanel.h"
#include "store/LearnerStore.h"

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
    ScriptRunner script(ctx, window, *loginPanel);

    CourseAutomation courses(ctx, window, login);
    script.setAutoStarter([&courses](int mode) { return courses.start(mode); });
    if (cl.exitWhenDone)
        QObject::connect(&courses, &CourseAutomation::runEnded, [] { QCoreApplication::exit(0); });

    window.showMaximized();
    script.start();
    return QApplication::exec();
}
