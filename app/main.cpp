#include "app/Application.h"
#include "app/CommandLine.h"
#include "browser/EngineSetup.h"
#include "core/Settings.h"

#include <QApplication>
#include <QLocale>
#include <QTextStream>

#include <unistd.h>

int main(int argc, char* argv[])
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);

    QCoreApplication::setApplicationName(QStringLiteral("kovrel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KOVREL_VERSION));

    // Before any process starts: none of them inherits the secret.
    Settings::takePasswordFromEnvironment();

    // Parsed before Qt starts, so that help, version and refusals need no display.
    const CommandLine cl = CommandLine::parse(args);
    switch (cl.outcome) {
    case CommandLine::Outcome::Help:
    case CommandLine::Outcome::Version:
        QTextStream(stdout) << cl.text << Qt::endl;
        return 0;
    case CommandLine::Outcome::Error:
        QTextStream(stderr) << "kovrel: " << cl.text << Qt::endl;
        return 2;
    case CommandLine::Outcome::Run:
        break;
    }

    // The platform plugin and the web engine's sandbox cannot change once the
    // application object exists.
    if (cl.headless || cl.learnersCommand || cl.storeCommand || cl.reportCommand)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    EngineSetup::keepHiddenPagesRunning();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The web engine takes its own language (its error pages, its menus) from
    // the default locale when it starts: Chinese, the source language, until
    // start-up has chosen the interface's language (before any page).
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));

    QApplication app(argc, argv);
    // Lets the desktop match the window to the installed menu entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.pelmar.kovrel"));
    return Application::run(cl);
}
