// The yardstick for kovrel's memory: a plain Qt WebEngine window with two
// tabs, a course list and a running course player, and nothing else. The
// session cookie comes on the first line of standard input; the window runs
// until standard input closes.
#include <QApplication>
#include <QCommandLineParser>
#include <QNetworkCookie>
#include <QSocketNotifier>
#include <QTabWidget>
#include <QTextStream>
#include <QTimer>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <cstdio>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {

// The player's frame is same-origin, so its first start link can be clicked from the top page.
const char* startScript = R"(
(function () {
  var f = document.getElementById('coursewareFrame');
  var d = f && f.contentDocument;
  var a = d && d.querySelector('a');
  if (!a || d.readyState !== 'complete') return false;
  a.click();
  return true;
})())";

void clickStartWhenReady(QWebEnginePage* page, int triesLeft)
{
    page->runJavaScript(QString::fromUtf8(startScript), [page, triesLeft](const QVariant& clicked) {
        if (clicked.toBool()) {
            QTextStream(stdout) << "ready" << Qt::endl;
            return;
        }
        if (triesLeft <= 0) {
            QTextStream(stderr) << "bare window: the player's start link never appeared" << Qt::endl;
            QCoreApplication::exit(1);
            return;
        }
        QTimer::singleShot(200, page, [page, triesLeft] { clickStartWhenReady(page, triesLeft - 1); });
    });
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("offscreen")).toUtf8());
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("list"), QStringLiteral("Address of the course list."));
    parser.addPositionalArgument(QStringLiteral("player"), QStringLiteral("Address of a course player."));
    parser.process(app);
    if (parser.positionalArguments().size() != 2) {
        QTextStream(stderr) << "usage: kovrel_bench_bare LIST_URL PLAYER_URL < cookie" << Qt::endl;
        return 2;
    }
    const QUrl list(parser.positionalArguments().at(0));
    const QUrl player(parser.positionalArguments().at(1));

    std::string session;
    std::getline(std::cin, session);
    QNetworkCookie cookie("JSESSIONID", QByteArray::fromStdString(session));
    cookie.setDomain(list.host());
    cookie.setPath(QStringLiteral("/"));
    QWebEngineProfile::defaultProfile()->cookieStore()->setCookie(cookie, list);

    QTabWidget window;
    window.resize(1024, 768);
    auto* listView = new QWebEngineView;
    auto* playerView = new QWebEngineView;
    window.addTab(listView, QStringLiteral("list"));
    window.addTab(playerView, QStringLiteral("player"));
    // kovrel shows the player between its cycle's list reloads.
    window.setCurrentIndex(1);
    window.show();

    QObject::connect(playerView, &QWebEngineView::loadFinished, playerView, [playerView](bool ok) {
        if (ok)
            clickStartWhenReady(playerView->page(), 100);
    });
    // The cookie store is written asynchronously; give it a moment before the first request.
    QTimer::singleShot(300, &window, [=] {
        listView->load(list);
        playerView->load(player);
    });

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&input] {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
        }
    });
    return app.exec();
}
