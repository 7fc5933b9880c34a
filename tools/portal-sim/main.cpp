// veltrano-sim: a loopback stand-in for the Veltrano portal (see README.md).
#include "PortalServer.h"
#include "Scenario.h"
#include "SimClock.h"
#include "TlsFiles.h"

#include <QCommandLineParser>
#include <QFile>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>

#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// Filled by parseOptions and only read afterwards; tls stays empty when no certificate is given.
struct Options {
    int port = 0;
    double timeScale = 1.0;
    Scenario scenario;
    TlsFiles tls;
};

void fail(const QString& message)
{
    std::fprintf(stderr, "veltrano-sim: %s\n", qPrintable(message));
}

// Without --scenario this is the demo with one user. A file that cannot be read or parsed is
// reported here, so the caller only has to stop on nullopt.
std::optional<Scenario> loadScenario(const QCommandLineParser& p)
{
    if (!p.isSet(QStringLiteral("scenario")))
        return Scenario::demo();
    QFile file(p.value(QStringLiteral("scenario")));
    if (!file.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("cannot read %1: %2").arg(file.fileName(), file.errorString()));
        return std::nullopt;
    }
    QString error;
    std::optional<Scenario> s = Scenario::fromJson(file.readAll(), &error);
    if (!s)
        fail(QStringLiteral("%1: %2").arg(file.fileName(), error));
    return s;
}

// Replaces only what the command line gives, then checks the resulting scenario rather than the
// options, so a bad path or encoding that came from a scenario file is refused too.
bool applyOverrides(const QCommandLineParser& p, Scenario& s)
{
    if (p.isSet(QStringLiteral("session-minutes")))
        s.sessionMinutes = p.value(QStringLiteral("session-minutes")).toDouble();
    if (p.isSet(QStringLiteral("update-path")))
        s.update.path = p.value(QStringLiteral("update-path"));
    if (p.isSet(QStringLiteral("update-date")))
        s.update.date = p.value(QStringLiteral("update-date"));
    // Lowered before the comparison below, so "UTF-8" and "GB18030" are accepted.
    if (p.isSet(QStringLiteral("update-encoding")))
        s.update.encoding = p.value(QStringLiteral("update-encoding")).toLower();
    if (!s.update.path.startsWith(QLatin1Char('/'))) {
        fail(QStringLiteral("--update-path must start with /"));
        return false;
    }
    if (s.update.encoding != QLatin1String("utf-8") && s.update.encoding != QLatin1String("gb18030")) {
        fail(QStringLiteral("--update-encoding must be utf-8 or gb18030"));
        return false;
    }
    return true;
}

// Expects the program name as the first argument, as QCommandLineParser does. The first problem
// found is reported here and gives nullopt, which main turns into exit status 2.
std::optional<Options> parseOptions(const QStringList& args)
{
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Loopback simulator of the Veltrano learning portal."));
    p.addHelpOption();
    p.addOptions({
        { QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (0 picks a free one)."),
            QStringLiteral("N"), QStringLiteral("0") },
        { QStringLiteral("scenario"), QStringLiteral("JSON scenario file."), QStringLiteral("FILE") },
        { QStringLiteral("demo"),
            QStringLiteral("Use the built-in demo scenario (the default without --scenario).") },
        { QStringLiteral("demo-users"),
            QStringLiteral("Users of the demo scenario (1 to 10): demo, demo2, ..."), QStringLiteral("N"),
            QStringLiteral("1") },
        { QStringLiteral("time-scale"), QStringLiteral("Real seconds per simulated second."),
            QStringLiteral("X"), QStringLiteral("1") },
        { QStringLiteral("session-minutes"),
            QStringLiteral("Sessions expire after M simulated minutes (0 never)."), QStringLiteral("M") },
        { QStringLiteral("update-path"), QStringLiteral("Path of the update page."), QStringLiteral("PATH") },
        { QStringLiteral("update-date"), QStringLiteral("Date the update page announces."),
            QStringLiteral("DATE") },
        { QStringLiteral("update-encoding"), QStringLiteral("utf-8 or gb18030."), QStringLiteral("ENC") },
        { QStringLiteral("tls-cert"),
            QStringLiteral("Serve HTTPS with this PEM certificate (made, self-signed, when "
                           "neither it nor the key is there)."),
            QStringLiteral("FILE") },
        { QStringLiteral("tls-key"), QStringLiteral("The certificate's PEM private key (made with it)."),
            QStringLiteral("FILE") },
        { QStringLiteral("tls-expired"), QStringLiteral("A certificate made now has already expired.") },
    });
    if (!p.parse(args)) {
        fail(p.errorText());
        return std::nullopt;
    }
    // parse() only records the options, unlike process(), so help has to be printed here. It comes
    // before the value checks, so a bad value does not hide the help.
    if (p.isSet(QStringLiteral("help"))) {
        std::printf("%s", qPrintable(p.helpText()));
        std::exit(0);
    }
    Options o;
    bool ok = false;
    o.port = p.value(QStringLiteral("port")).toInt(&ok);
    if (!ok || o.port < 0 || o.port > 65535) {
        fail(QStringLiteral("--port must be 0 to 65535"));
        return std::nullopt;
    }
    o.timeScale = p.value(QStringLiteral("time-scale")).toDouble(&ok);
    if (!ok || o.timeScale <= 0) {
        fail(QStringLiteral("--time-scale must be a positive number"));
        return std::nullopt;
    }
    const int demoUsers = p.value(QStringLiteral("demo-users")).toInt(&ok);
    if (!ok || demoUsers < 1 || demoUsers > 10) {
        fail(QStringLiteral("--demo-users must be 1 to 10"));
        return std::nullopt;
    }
    // Either demo option wins over --scenario when both are given, and --demo-users 3 needs no
    // --demo beside it.
    std::optional<Scenario> s = p.isSet(QStringLiteral("demo")) || p.isSet(QStringLiteral("demo-users"))
        ? Scenario::demo(demoUsers)
        : loadScenario(p);
    if (!s || !applyOverrides(p, *s))
        return std::nullopt;
    o.scenario = *s;
    if (p.isSet(QStringLiteral("tls-cert")) != p.isSet(QStringLiteral("tls-key"))) {
        fail(QStringLiteral("--tls-cert and --tls-key go together"));
        return std::nullopt;
    }
    o.tls = TlsFiles { p.value(QStringLiteral("tls-cert")), p.value(QStringLiteral("tls-key")),
        p.isSet(QStringLiteral("tls-expired")) };
    // Runs before main constructs the server, so the two files are in place by the time their
    // paths are handed to it.
    if (!o.tls.isEmpty()) {
        const QString why = o.tls.ensure();
        if (!why.isEmpty()) {
            fail(why);
            return std::nullopt;
        }
    }
    return o;
}

// Signals are taken by one thread with sigwait, so stopping the server runs
// in ordinary code rather than in a signal handler.
sigset_t blockStopSignals()
{
    // A new thread inherits the signal mask of its creator, so this has to run before other
    // threads start. A thread with SIGTERM unblocked could receive it and end the process without
    // an orderly stop.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    // Writing to a connection the client has closed then gives an error instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);
    return set;
}

} // namespace

// Serves on the main thread while a second thread waits for stop signals. The exit status is 2 for
// a bad command line, 1 when the server cannot be set up, listen or come back, and 0 after an
// ordinary stop.
int main(int argc, char* argv[])
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const std::optional<Options> options = parseOptions(args);
    if (!options)
        return 2;

    const sigset_t stopSignals = blockStopSignals();
    // A test or a demo that dies without stopping its simulator must not leave it
    // running (holding the port and the test runner's output): its end stops this one.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The parent may have died before prctl took effect, and then no signal would come. By that
    // time the process has been handed to process 1.
    if (::getppid() == 1)
        return 0;
    const SimClock clock(options->timeScale);
    PortalServer server(options->scenario, clock, options->tls);
    if (!server.isValid()) {
        fail(QStringLiteral("cannot serve HTTPS with %1 and %2")
                 .arg(options->tls.certificate, options->tls.key));
        return 1;
    }
    // For port 0 the result is the port really taken. That number, not the option, is printed
    // below and bound again after an outage.
    const int port = server.bind(options->port);
    if (port <= 0) {
        fail(QStringLiteral("cannot listen on 127.0.0.1:%1").arg(options->port));
        return 1;
    }

    // done is set by the main thread when serving is over and releases the stopper; stopping is
    // set by the stopper when a signal arrives and cuts an outage short.
    std::atomic<bool> done { false };
    std::atomic<bool> stopping { false };
    std::thread stopper([&] {
        const timespec tick { 0, 200 * 1000 * 1000 };
        // sigtimedwait gives -1 on a timeout, so done is looked at about every 200 ms and the
        // thread also ends when no signal ever comes.
        while (!done && sigtimedwait(&stopSignals, nullptr, &tick) < 0) { }
        if (done)
            return;
        stopping = true;
        // Down for an outage, or not yet listening: stopped as soon as it listens
        // (a stop before that would be lost); the outage's wait ends at once.
        while (!done) {
            if (server.isRunning())
                server.stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });

    std::printf("listening on %s://127.0.0.1:%d\n", qPrintable(server.scheme()), port);
    // Output to a pipe is buffered in blocks, and listen() keeps this thread busy, so without the
    // flush a parent process would wait in vain for the port.
    std::fflush(stdout);
    bool ok = server.listen();
    // An outage asked for by a test: down for a while, then up on the same port
    // with every session and credit as it was.
    for (auto outage = server.takeOutage(); ok && outage && !stopping; outage = server.takeOutage()) {
        // Waited out in steps of 20 ms so that a stop signal ends it early. The steady clock keeps
        // a change of the system time from stretching or shortening it.
        const auto back = std::chrono::steady_clock::now() + *outage;
        while (!stopping && std::chrono::steady_clock::now() < back)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // ok is still true here, so a stop during an outage exits with 0.
        if (stopping)
            break;
        // Clients learned the port once, from the printed line, so coming back on any other port
        // counts as a failure.
        if (server.bind(port) != port) {
            fail(QStringLiteral("cannot listen again on 127.0.0.1:%1").arg(port));
            ok = false;
            break;
        }
        ok = server.listen();
    }
    // Has to come before the join: after a signal the stopper loops until done is set, and the
    // join would otherwise not return.
    done = true;
    stopper.join();
    return ok ? 0 : 1;
}
