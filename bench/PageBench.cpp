// Page-call cost against a bare engine round trip, and the idle cost of a
// main window with one loaded tab while an operation waits.
#include "ProcessUsage.h"

#include "browser/PageBridge.h"
#include "browser/TabHost.h"
#include "browser/WebPage.h"
#include "core/Clock.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMainWindow>
#include <QTextStream>
#include <QTimer>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <functional>
#include <unistd.h>

namespace {

QTextStream out(stdout);

QString tableHtml(int rows, int columns)
{
    QString html = QStringLiteral("<!DOCTYPE html><title>bench</title><table>");
    for (int r = 0; r < rows; ++r) {
        html += QStringLiteral("<tr>");
        for (int c = 0; c < columns; ++c)
            html += QStringLiteral("<td> row %1 col %2 </td>").arg(r).arg(c);
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table>");
}

void pump(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool loadFixture(TabHost& tabs)
{
    QEventLoop loop;
    bool ok = false;
    QObject::connect(&tabs, &TabHost::loadFinished, &loop, [&](int, bool finished) {
        ok = finished;
        loop.quit();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    tabs.view(0)->setHtml(tableHtml(200, 5), QUrl(QStringLiteral("http://127.0.0.1/")));
    loop.exec();
    return ok;
}

double bareRoundTripMs(QWebEnginePage* page, int n)
{
    QEventLoop loop;
    int left = n;
    std::function<void()> next = [&] {
        if (left-- == 0) {
            loop.quit();
            return;
        }
        page->runJavaScript(QStringLiteral("1"), QWebEngineScript::ApplicationWorld, [&](const QVariant&) { next(); });
    };
    QElapsedTimer timer;
    timer.start();
    next();
    loop.exec();
    return double(timer.nsecsElapsed()) / 1e6 / n;
}

QCoro::Task<double> cellTextMs(PageBridge* bridge, int n)
{
    QElapsedTimer timer;
    timer.start();
    try {
        for (int i = 0; i < n; ++i)
            co_await bridge->tableCellText(0, 0, i % 200, i % 5);
    } catch (const PageError& e) {
        out << "page call failed: " << e.what() << Qt::endl;
        co_return -1.0;
    }
    co_return double(timer.nsecsElapsed()) / 1e6 / n;
}

QCoro::Task<double> trivialMs(PageBridge* bridge, int n)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < n; ++i)
        co_await bridge->run(0, QStringLiteral("({v: 1})"));
    co_return double(timer.nsecsElapsed()) / 1e6 / n;
}

QCoro::Task<double> rowCountMs(PageBridge* bridge, int n)
{
    QElapsedTimer timer;
    timer.start();
    try {
        for (int i = 0; i < n; ++i)
            if (co_await bridge->tableRowCount(0, 0) != 200)
                out << "unexpected row count" << Qt::endl;
    } catch (const PageError& e) {
        out << "page call failed: " << e.what() << Qt::endl;
        co_return -1.0;
    }
    co_return double(timer.nsecsElapsed()) / 1e6 / n;
}

// Rounds interleave the three kinds of call, so that a machine whose load
// changes during the run favours none of them; each kind keeps its best round.
int runCalls(TabHost& tabs, PageBridge& bridge, int n)
{
    constexpr int rounds = 7;
    const int perRound = qMax(1, n / rounds);
    bareRoundTripMs(tabs.page(0), 20);   // warm-up
    double bare = 1e9, cell = 1e9, rows = 1e9, trivial = 1e9;
    for (int round = 0; round < rounds; ++round) {
        bare = qMin(bare, bareRoundTripMs(tabs.page(0), perRound));
        const double c = QCoro::waitFor(cellTextMs(&bridge, perRound));
        const double r = QCoro::waitFor(rowCountMs(&bridge, perRound));
        if (c < 0 || r < 0)
            return 1;
        cell = qMin(cell, c);
        rows = qMin(rows, r);
        trivial = qMin(trivial, QCoro::waitFor(trivialMs(&bridge, perRound)));
    }
    out << QStringLiteral("calls: %1 rounds of %2 each (best round), table 200 rows x 5 columns")
               .arg(rounds)
               .arg(perRound)
        << Qt::endl;
    out << QStringLiteral("bare runJavaScript round trip: %1 ms").arg(bare, 0, 'f', 3) << Qt::endl;
    out << QStringLiteral("bridge call doing nothing: %1 ms (%2x bare)")
               .arg(trivial, 0, 'f', 3)
               .arg(trivial / bare, 0, 'f', 2)
        << Qt::endl;
    out << QStringLiteral("tableCellText: %1 ms (%2x bare)").arg(cell, 0, 'f', 3).arg(cell / bare, 0, 'f', 2)
        << Qt::endl;
    out << QStringLiteral("tableRowCount over the table: %1 ms (%2x bare)")
               .arg(rows, 0, 'f', 3)
               .arg(rows / bare, 0, 'f', 2)
        << Qt::endl;
    return 0;
}

QCoro::Task<> holdWait(const Clock* clock, const bool* running)
{
    while (*running)
        co_await clock->delay(600000);
}

void report(const QString& phase, const ProcessUsage& a, const ProcessUsage& b, double seconds)
{
    const double cpu = (b.cpuSeconds - a.cpuSeconds) / seconds * 100.0;
    const double renderer = (b.otherCpuSeconds - a.otherCpuSeconds) / seconds * 100.0;
    out << QStringLiteral("%1 (%2 s): CPU %3% of a core, wake-ups %4/s (voluntary switches, all threads), "
                          "involuntary %5/s; renderer process CPU %6%")
               .arg(phase)
               .arg(seconds, 0, 'f', 0)
               .arg(cpu, 0, 'f', 3)
               .arg(double(b.voluntarySwitches - a.voluntarySwitches) / seconds, 0, 'f', 2)
               .arg(double(b.involuntarySwitches - a.involuntarySwitches) / seconds, 0, 'f', 2)
               .arg(renderer, 0, 'f', 3)
        << Qt::endl;
}

int runIdle(TabHost& tabs, const Clock& clock, double minutes, double baselineMinutes)
{
    pump(5000);   // let the page and the engine settle
    const qint64 renderer = tabs.page(0)->renderProcessPid();
    if (baselineMinutes > 0) {
        const ProcessUsage a = ProcessUsage::now(renderer);
        pump(int(baselineMinutes * 60000));
        report(QStringLiteral("idle, no operation waiting"), a, ProcessUsage::now(renderer), baselineMinutes * 60);
    }
    bool running = true;
    QCoro::Task<> wait = holdWait(&clock, &running);
    const ProcessUsage a = ProcessUsage::now(renderer);
    pump(int(minutes * 60000));
    report(QStringLiteral("idle, an operation awaiting delay(600000)"), a, ProcessUsage::now(renderer),
           minutes * 60);
    running = false;
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("mode"), QStringLiteral("calls | idle"));
    parser.addOption({QStringLiteral("iterations"), QStringLiteral("Calls per measurement."), QStringLiteral("n"),
                      QStringLiteral("500")});
    parser.addOption({QStringLiteral("minutes"), QStringLiteral("Idle measurement with a waiting operation."),
                      QStringLiteral("m"), QStringLiteral("10")});
    parser.addOption({QStringLiteral("baseline-minutes"), QStringLiteral("Idle measurement without one first."),
                      QStringLiteral("m"), QStringLiteral("1")});
    parser.process(app);
    const QString mode = parser.positionalArguments().value(0, QStringLiteral("calls"));

    Clock clock(1.0);
    QMainWindow window;
    auto* tabs = new TabHost(clock);
    window.setCentralWidget(tabs);
    window.resize(1200, 800);
    window.show();
    if (!loadFixture(*tabs)) {
        out << "the fixture page did not load" << Qt::endl;
        return 1;
    }
    PageBridge bridge(*tabs, clock);
    if (mode == QLatin1String("idle"))
        return runIdle(*tabs, clock, parser.value(QStringLiteral("minutes")).toDouble(),
                       parser.value(QStringLiteral("baseline-minutes")).toDouble());
    return runCalls(*tabs, bridge, qMax(1, parser.value(QStringLiteral("iterations")).toInt()));
}
