#pragma once

#include <QApplication>
#include <QTest>

#include <unistd.h>

// The web engine's sandbox and context sharing must be set before the
// application object exists, which QTEST_MAIN does not allow.
#define KOVREL_GUI_TEST_MAIN(TestClass)                                                                     \
    int main(int argc, char* argv[])                                                                       \
    {                                                                                                      \
        if (geteuid() == 0)                                                                                \
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");                                                   \
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);                                        \
        QApplication app(argc, argv);                                                                      \
        TestClass tc;                                                                                      \
        return QTest::qExec(&tc, argc, argv);                                                              \
    }
