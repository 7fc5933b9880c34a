#include "app/Application.h"

#include "app/AppLog.h"
#include "app/Clock.h"
#include "app/PubData.h"
#include "app/Settings.h"

#include <QApplication>
#include <QDir>
#include <QMainWindow>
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

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Veltrano挂机助手Z2016-02 (%1)").arg(settings.captionSuffix));
    window.showMaximized();
    return QApplication::exec();
}
