#pragma once

#include "browser/EngineSetup.h"

#include <QApplication>
#include <QTest>

#include <unistd.h>

// A Qt Test main for suites that host the web engine: the engine needs shared
// GL contexts before the application exists and no sandbox when run as root.
// The engine resolves no host name but the loopback's, so that no test can
// reach past this machine; a name elsewhere fails as an unknown host.
#define KOVREL_GUI_TEST_MAIN(TestClass)                                                                      \
    int main(int argc, char* argv[])                                                                         \
    {                                                                                                        \
        if (geteuid() == 0)                                                                                  \
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");                                                     \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                                                  \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                                         \
        EngineSetup::keepHiddenPagesRunning();                                                               \
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);                                          \
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS",                                                                \
            qgetenv("QTWEBENGINE_CHROMIUM_FLAGS")                                                            \
                + " \"--host-resolver-rules=MAP * ~NOTFOUND,EXCLUDE 127.0.0.1,EXCLUDE localhost\"");         \
        QApplication app(argc, argv);                                                                        \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                             \
        TestClass tc;                                                                                        \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }
