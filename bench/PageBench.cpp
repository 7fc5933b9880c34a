// Page-call cost against a bare engine round trip, and the idle cost of a
// main window with one loaded tab while an operation waits.
#include "ProcessUsage.h"

#include "browser/PageBridge.h"
#include "browser/PageScripts.h"
#include "browser/TabHost.h"
#include "browser/WebPage.h"
#include "core/Clock.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMainWindow>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>
#include <QTimer>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <QMap>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <unistd.h>

namespace {

// Shared by the measurements and reports below. Lines end with Qt::endl, which flushes, so figures
// appear as they are measured during a long run.
QTextStream out(stdout);

// Builds a page whose only table has predictable cells: row 3, column 2 holds " row 3 col 2 ". The
// body is left open after the table, so framePage() can append to it.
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

// Serves fixed pages on 127.0.0.1 (a free port): two of these are two origins.
class LoopbackPages : public QTcpServer {
public:
    explicit LoopbackPages(QMap<QString, QString> pages)
        : m_pages(std::move(pages))
    {
        // One newConnection signal may stand for several waiting sockets, hence the loop. Each
        // socket is the context of its own connections and deletes itself once disconnected.
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    // Meaningful only after listen(): before that the port is 0.
    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }

private:
    // Answers one request. The head may arrive in pieces, so what has come so far is kept in the
    // socket's "head" property, and nothing is sent until the blank line that ends the head is
    // there.
    void serve(QTcpSocket* socket)
    {
        const QByteArray head = socket->property("head").toByteArray() + socket->readAll();
        socket->setProperty("head", head);
        if (!head.contains("\r\n\r\n"))
            return;
        // "GET /frame.html HTTP/1.1" splits into three parts and part 1 is the path; a query is
        // dropped by path(). A line without a second part gives an empty path, which ends as a 404
        // because no page has that key.
        const QList<QByteArray> line = head.left(head.indexOf("\r\n")).split(' ');
        const QString path = QUrl(QString::fromUtf8(line.value(1))).path();
        const QByteArray body = m_pages.value(path).toUtf8();
        // The length is taken from the UTF-8 bytes, not from the characters of the QString, as
        // Content-Length counts bytes.
        socket->write("HTTP/1.1 " + QByteArray(m_pages.contains(path) ? "200 OK" : "404 Not Found")
            + "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        // Closes only after the pending bytes are written, so the answer is not cut short.
        socket->disconnectFromHost();
    }
    QMap<QString, QString> m_pages;
};

// Waits while events keep running; a plain sleep would stop the timers and engine callbacks that
// the idle figures are meant to include.
void pump(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Loads the 200 x 5 table that the cell and row-count calls below rely on. The handler is
// connected before the load starts so its signal cannot be missed, and its context is the local
// loop, so it is dropped on return. If the timer ends the wait after 60 s, ok is still false.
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

// A frame's document: a table to read cells of and a link that goes nowhere.
QString framePage()
{
    // The link's handler returns false, which cancels navigation, so the same frame can be clicked
    // again and again without losing its document.
    return tableHtml(20, 5) + QStringLiteral("<a href=\"#\" onclick=\"return false;\">stay</a>");
}

// Waits as loadFixture() does, but for a real address: the frames need pages that come from a
// server, each with its own origin.
bool loadUrl(TabHost& tabs, const QUrl& url)
{
    QEventLoop loop;
    bool ok = false;
    QObject::connect(&tabs, &TabHost::loadFinished, &loop, [&](int, bool finished) {
        ok = finished;
        loop.quit();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    tabs.navigate(0, url);
    loop.exec();
    return ok;
}

// Scripts run in turn, each on the engine's callback of the one before (no
// bridge): with a call's own script, what the page side of a call costs.
double bareScriptsMs(QWebEnginePage* page, const QStringList& scripts, int n)
{
    QEventLoop loop;
    int left = n;
    // `next` starts one script and is called again by its callback. With n = 3 the indexes 2, 1, 0
    // are run, and the fourth entry finds left at 0 and quits. It captures locals by reference,
    // which holds because loop.exec() does not return before the last callback has come.
    std::function<void()> next = [&] {
        if (left-- == 0) {
            loop.quit();
            return;
        }
        page->runJavaScript(scripts.at(left % scripts.size()), QWebEngineScript::ApplicationWorld,
            [&](const QVariant&) { next(); });
    };
    QElapsedTimer timer;
    timer.start();
    next();
    loop.exec();
    // Nanoseconds to milliseconds, then the mean per script; n must be above 0.
    return double(timer.nsecsElapsed()) / 1e6 / n;
}

// Engine callback, no coroutine: what a page call is measured against.
double bareRoundTripMs(QWebEnginePage* page, int n)
{
    return bareScriptsMs(page, { QStringLiteral("1") }, n);
}

// Mean milliseconds of n calls; -1 when one of them failed (it says why).
QCoro::Task<double> timedMs(int n, std::function<QCoro::Task<bool>(int)> call)
{
    // `call` is taken by value on purpose. The callers pass lambdas that are coroutines
    // themselves, and their captures live in the lambda, not in the coroutine it starts; the copy
    // in this frame keeps them alive across each co_await.
    QElapsedTimer timer;
    timer.start();
    try {
        for (int i = 0; i < n; ++i) {
            const bool ok = co_await call(i);
            if (!ok)
                co_return -1.0;
        }
    } catch (const PageError& e) {
        // A failure becomes -1, which no real duration can be, so callers test for a value below 0
        // and no exception leaves the measurement.
        out << "page call failed: " << e.what() << Qt::endl;
        co_return -1.0;
    }
    co_return double(timer.nsecsElapsed()) / 1e6 / n;
}

// Walks over the fixture's cells: call 207 reads row 7, column 2. The moduli must match the size
// loadFixture() gives the table.
QCoro::Task<double> cellTextMs(PageBridge* bridge, int n)
{
    return timedMs(n, [bridge](int i) -> QCoro::Task<bool> {
        co_await bridge->tableCellText(0, 0, i % 200, i % 5);
        co_return true;
    });
}

QCoro::Task<double> trivialMs(PageBridge* bridge, int n)
{
    return timedMs(n, [bridge](int) -> QCoro::Task<bool> {
        // The parentheses make the braces an object literal; without them the script would be a
        // block. runCalls() times the same expression without the bridge as its envelope.
        co_await bridge->run(0, QStringLiteral("({v: 1})"));
        co_return true;
    });
}

QCoro::Task<double> rowCountMs(PageBridge* bridge, int n)
{
    return timedMs(n, [bridge](int) -> QCoro::Task<bool> {
        const int rows = co_await bridge->tableRowCount(0, 0);
        // A wrong count is reported but does not stop the timing, unlike a missing cell or link in
        // the frame measurements below.
        if (rows != 200)
            out << "unexpected row count" << Qt::endl;
        co_return true;
    });
}

// The frame's table has 20 rows, hence i % 20. A missing cell returns false, which timedMs() turns
// into -1, so a call that found nothing is never counted as a fast one.
QCoro::Task<double> frameCellMs(PageBridge* bridge, FramePath frame, int n)
{
    return timedMs(n, [bridge, frame](int i) -> QCoro::Task<bool> {
        const std::optional<QString> cell = co_await bridge->tableCellText(0, 0, i % 20, i % 5, frame);
        if (!cell)
            out << "no cell in the frame" << Qt::endl;
        co_return cell.has_value();
    });
}

QCoro::Task<double> frameClickMs(PageBridge* bridge, FramePath frame, int n)
{
    return timedMs(n, [bridge, frame](int) -> QCoro::Task<bool> {
        // Clicks the first link of the frame, the one framePage() appends after its table.
        const bool clicked = co_await bridge->clickLink(0, frame, 0);
        if (!clicked)
            out << "no link in the frame" << Qt::endl;
        co_return clicked;
    });
}

// The top agent answers "later" and sends its late answer at once: the late
// answer's own way out of a cross-origin call, without any frame.
QCoro::Task<double> lateOnlyMs(PageBridge* bridge, int n)
{
    return timedMs(n, [bridge](int) -> QCoro::Task<bool> {
        // The id counts up on window from 1e12 + 1, so calls made on the same page do not share
        // one; lateAfterTaskMs() continues the same counter.
        co_await bridge->run(0,
            QStringLiteral("(function (id) { __kovrelLate(id, {v: 1}); return {p: 1, id: id}; })"
                           "(window.__benchLate = (window.__benchLate || 1e12) + 1)"));
        co_return true;
    });
}

// The same, but the top agent answers one message task later, as it does when
// a frame's answer comes back on its port: the floor of a cross-origin call.
QCoro::Task<double> lateAfterTaskMs(PageBridge* bridge, int n)
{
    return timedMs(n, [bridge](int) -> QCoro::Task<bool> {
        // A posted message is delivered in a later task, so the function has already returned its
        // {p: 1, id: id} when the handler sends the late answer. The handler closes both ports, so
        // channels do not pile up over the calls.
        co_await bridge->run(0,
            QStringLiteral("(function (id) {"
                           "  var c = new MessageChannel();"
                           "  c.port2.onmessage = function () {"
                           "    c.port1.close(); c.port2.close(); __kovrelLate(id, {v: 1});"
                           "  };"
                           "  c.port1.postMessage(0);"
                           "  return {p: 1, id: id};"
                           "})(window.__benchLate = (window.__benchLate || 1e12) + 1)"));
        co_return true;
    });
}

// A page on one loopback origin with two frames, the first on the same
// origin and the second on another port (another origin).
int runFrames(TabHost& tabs, PageBridge& bridge, int n)
{
    // Has to listen before the top page is built, because its port is part of the second frame's
    // address. Both servers are locals, so they stay up for the whole measurement.
    LoopbackPages other({ { QStringLiteral("/frame.html"), framePage() } });
    if (!other.listen(QHostAddress::LocalHost, 0))
        return 1;
    const QString top
        = QStringLiteral("<!DOCTYPE html><title>frames</title>"
                         "<iframe src=\"/frame.html\"></iframe><iframe src=\"%1/frame.html\"></iframe>")
              .arg(other.origin());
    LoopbackPages portal({ { QStringLiteral("/"), top }, { QStringLiteral("/frame.html"), framePage() } });
    if (!portal.listen(QHostAddress::LocalHost, 0)
        || !loadUrl(tabs, QUrl(portal.origin() + QStringLiteral("/")))) {
        out << "the frames page did not load" << Qt::endl;
        return 1;
    }
    // Frame paths by position in the top page: 0 is the iframe from the page's own origin, 1 the
    // one from the other port.
    const FramePath same { 0 };
    const FramePath cross { 1 };
    constexpr int rounds = 7;
    // With 500 iterations this is 500 / 7 = 71 calls a round; below 7 iterations it is still one
    // call.
    const int perRound = qMax(1, n / rounds);
    bareRoundTripMs(tabs.page(0), 20); // warm-up
    QCoro::waitFor(frameCellMs(&bridge, cross, 20));
    // Start values far above any likely time, so that the first round replaces them in qMin.
    double bare = 1e9, sameCell = 1e9, crossCell = 1e9, sameClick = 1e9, crossClick = 1e9, late = 1e9,
           lateTask = 1e9;
    for (int round = 0; round < rounds; ++round) {
        bare = qMin(bare, bareRoundTripMs(tabs.page(0), perRound));
        late = qMin(late, QCoro::waitFor(lateOnlyMs(&bridge, perRound)));
        lateTask = qMin(lateTask, QCoro::waitFor(lateAfterTaskMs(&bridge, perRound)));
        // A braced list is evaluated from left to right, so one measurement ends before the next
        // begins and they do not disturb each other.
        const double figures[] = { QCoro::waitFor(frameCellMs(&bridge, same, perRound)),
            QCoro::waitFor(frameCellMs(&bridge, cross, perRound)),
            QCoro::waitFor(frameClickMs(&bridge, same, perRound)),
            QCoro::waitFor(frameClickMs(&bridge, cross, perRound)) };
        // A failure is -1 and would win the qMin below, so these four are checked before they are
        // taken into the best figures.
        for (double f : figures)
            if (f < 0)
                return 1;
        sameCell = qMin(sameCell, figures[0]);
        crossCell = qMin(crossCell, figures[1]);
        sameClick = qMin(sameClick, figures[2]);
        crossClick = qMin(crossClick, figures[3]);
    }
    out << QStringLiteral("frames: %1 rounds of %2 each (best round), frame table 20 rows x 5 columns")
               .arg(rounds)
               .arg(perRound)
        << Qt::endl;
    out << QStringLiteral("bare runJavaScript round trip: %1 ms").arg(bare, 0, 'f', 3) << Qt::endl;
    // Prints both frames against the bare round trip and against each other. With bare 0.5, same
    // 1.0 and cross 1.5 ms the ratios are 2.00, 3.00 and 1.50.
    const auto line = [&](const char* what, double same, double cross) {
        out << QStringLiteral(
            "%1: same-origin frame %2 ms (%3x bare), cross-origin frame %4 ms (%5x bare, %6x same-origin)")
                   .arg(QLatin1String(what))
                   .arg(same, 0, 'f', 3)
                   .arg(same / bare, 0, 'f', 2)
                   .arg(cross, 0, 'f', 3)
                   .arg(cross / bare, 0, 'f', 2)
                   .arg(cross / same, 0, 'f', 2)
            << Qt::endl;
    };
    out << QStringLiteral("late answer within the call, no frame: %1 ms (%2x bare)")
               .arg(late, 0, 'f', 3)
               .arg(late / bare, 0, 'f', 2)
        << Qt::endl;
    out << QStringLiteral("late answer one message task later, no frame: %1 ms (%2x bare)")
               .arg(lateTask, 0, 'f', 3)
               .arg(lateTask / bare, 0, 'f', 2)
        << Qt::endl;
    line("tableCellText", sameCell, crossCell);
    line("clickLink", sameClick, crossClick);
    return 0;
}

// Sorts its own copy, so the caller's samples keep their order. For 4, 1, 3, 2 the sorted middle
// pair is 2 and 3, giving 2.5. The list must not be empty; runCalls() sees to that by running at
// least one block.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype mid = values.size() / 2;
    return values.size() % 2 ? values.at(mid) : (values.at(mid - 1) + values.at(mid)) / 2;
}

// Short blocks of each kind in turn, the order turning each block, and the
// median block per kind: a round trip is a few scheduler slices on a busy
// machine, so long rounds and their best one spread more than the costs
// being compared.
int runCalls(TabHost& tabs, PageBridge& bridge, int n)
{
    constexpr int block = 10;
    // 500 iterations make 50 blocks. Fewer than 10 still make one full block, so the number of
    // calls can exceed n.
    const int blocks = qMax(1, n / block);
    QWebEnginePage* page = tabs.page(0);
    // Built before any timing, so making the scripts is not part of the bare figure. A block of 10
    // uses entries 9 down to 0, the same ten cells that cellTextMs() reads in its block.
    QStringList cellScripts;
    for (int i = 0; i < 200; ++i)
        cellScripts.append(PageScripts::bindCall(PageScripts::tableCellText(0, i % 200, i % 5), 1000));
    const QStringList envelope { QStringLiteral("({v: 1})") };
    bareRoundTripMs(page, 20); // warm-up
    // Warms up the bridge as well, and ends the run early if page calls do not work at all.
    if (QCoro::waitFor(cellTextMs(&bridge, 20)) < 0)
        return 1;
    // Kinds must stay last: it is the number of kinds and sizes the sample array. A new kind also
    // needs a case in the switch, or its samples would all be 0.
    enum Kind { Bare, Envelope, BareCell, Trivial, Cell, Rows, Kinds };
    QList<double> samples[Kinds];
    for (int b = 0; b < blocks; ++b) {
        for (int k = 0; k < Kinds; ++k) {
            // Shifts the starting kind by one per block: block 0 begins with Bare, block 1 with
            // Envelope and ends with Bare. Over six blocks each kind has stood once in each
            // position.
            const int kind = (b + k) % Kinds;
            double ms = 0;
            switch (kind) {
            case Bare:
                ms = bareRoundTripMs(page, block);
                break;
            case Envelope:
                ms = bareScriptsMs(page, envelope, block);
                break;
            case BareCell:
                ms = bareScriptsMs(page, cellScripts, block);
                break;
            case Trivial:
                ms = QCoro::waitFor(trivialMs(&bridge, block));
                break;
            case Cell:
                ms = QCoro::waitFor(cellTextMs(&bridge, block));
                break;
            case Rows:
                ms = QCoro::waitFor(rowCountMs(&bridge, block));
                break;
            }
            // Only the bridge measurements can give -1; one failure ends the run, since a negative
            // sample would distort the median.
            if (ms < 0)
                return 1;
            samples[kind].append(ms);
        }
    }
    const double bare = median(samples[Bare]);
    out << QStringLiteral(
        "calls: %1 blocks of %2 of each kind in turn (median block), table 200 rows x 5 columns")
               .arg(blocks)
               .arg(block)
        << Qt::endl;
    out << QStringLiteral("bare runJavaScript round trip: %1 ms").arg(bare, 0, 'f', 3) << Qt::endl;
    const auto line = [&](const QString& what, Kind kind) {
        const double ms = median(samples[kind]);
        out << QStringLiteral("%1: %2 ms (%3x bare)").arg(what).arg(ms, 0, 'f', 3).arg(ms / bare, 0, 'f', 2)
            << Qt::endl;
    };
    line(QStringLiteral("bridge call doing nothing"), Trivial);
    line(QStringLiteral("tableCellText"), Cell);
    line(QStringLiteral("tableRowCount over the table"), Rows);
    // Read these against the lines above: the envelope uses the same expression as the bridge call
    // doing nothing, so the gap between those two is what the bridge adds. The tableCellText pair
    // compares in the same way.
    out << QStringLiteral("where the time goes, without the bridge:") << Qt::endl;
    line(QStringLiteral("  bare round trip answering an envelope ({v: 1})"), Envelope);
    line(QStringLiteral("  bare round trip of tableCellText's call script"), BareCell);
    return 0;
}

// Stands in for an operation that waits. The flag is looked at only when a delay ends, so clearing
// it does not cut a running delay short. Both arguments are pointers and must outlive the last
// resumption.
QCoro::Task<> holdWait(const Clock* clock, const bool* running)
{
    while (*running)
        co_await clock->delay(600000);
}

// The counters are running totals, so each figure is the difference of two snapshots divided by
// the time between them. 0.3 CPU seconds over 600 s are 0.050% of a core, and 1200 voluntary
// switches are 2.00/s.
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
    pump(5000); // let the page and the engine settle
    const qint64 renderer = tabs.page(0)->renderProcessPid();
    // The baseline comes first, while no coroutine is waiting yet; 0 or a value that is not a
    // number skips it.
    if (baselineMinutes > 0) {
        const ProcessUsage a = ProcessUsage::now(renderer);
        pump(int(baselineMinutes * 60000));
        report(QStringLiteral("idle, no operation waiting"), a, ProcessUsage::now(renderer),
            baselineMinutes * 60);
    }
    bool running = true;
    // A QCoro task starts running at once, so it is already suspended in its delay when the first
    // snapshot is taken, and starting it is not part of the measurement.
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
    // Chromium refuses to start with its sandbox as root. Like the platform below, this must be
    // set before the application object exists.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Only a default: a platform set by the caller is kept, so the bench can also be run on a real
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("mode"), QStringLiteral("calls | frames | idle"));
    parser.addOption({ QStringLiteral("iterations"), QStringLiteral("Calls per measurement."),
        QStringLiteral("n"), QStringLiteral("500") });
    parser.addOption(
        { QStringLiteral("minutes"), QStringLiteral("Idle measurement with a waiting operation."),
            QStringLiteral("m"), QStringLiteral("10") });
    parser.addOption({ QStringLiteral("baseline-minutes"),
        QStringLiteral("Idle measurement without one first."), QStringLiteral("m"), QStringLiteral("1") });
    parser.process(app);
    const QString mode = parser.positionalArguments().value(0, QStringLiteral("calls"));

    // Declared before the window and the bridge, so it is destroyed after both of them, which were
    // built with a reference to it.
    Clock clock(1.0);
    QMainWindow window;
    // The window takes ownership through setCentralWidget(), so there is no delete.
    auto* tabs = new TabHost(clock);
    window.setCentralWidget(tabs);
    window.resize(1200, 800);
    window.show();
    // Handled before loadFixture(), because runFrames() loads its own page from its own servers.
    if (mode == QLatin1String("frames")) {
        PageBridge bridge(*tabs, clock);
        return runFrames(*tabs, bridge, qMax(1, parser.value(QStringLiteral("iterations")).toInt()));
    }
    if (!loadFixture(*tabs)) {
        out << "the fixture page did not load" << Qt::endl;
        return 1;
    }
    PageBridge bridge(*tabs, clock);
    if (mode == QLatin1String("idle"))
        return runIdle(*tabs, clock, parser.value(QStringLiteral("minutes")).toDouble(),
            parser.value(QStringLiteral("baseline-minutes")).toDouble());
    // Any other mode ends here too, not just "calls". Text that is not a number converts to 0,
    // which qMax raises to 1.
    return runCalls(*tabs, bridge, qMax(1, parser.value(QStringLiteral("iterations")).toInt()));
}
