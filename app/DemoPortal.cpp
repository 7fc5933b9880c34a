/*
 * Runs the simulator as a child process and learns its address from what it prints. Both start
 * variants check the program, launch it with port 0, then poll standard output through
 * takeListeningLine() until the address line comes, the process ends or the deadline passes.
 * Success fills the base URL, on which loginUrl() depends; failure leaves a reason in the error
 * text. The child belongs to this object, whose destructor stops it.
 */
#include "app/DemoPortal.h"

#include <QCoreApplication>
#include <QCoro/QCoroProcess>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

DemoLearner DemoLearner::get(int number)
{
    // Numbers up to 1 give the plain demo account; 3 gives "demo3" as both account and password.
    if (number <= 1)
        return { QStringLiteral("演示学员"), QStringLiteral("demo"), QStringLiteral("demo"),
            QStringLiteral("演示学员"), 3, QStringLiteral("/portal/index.action") };
    // The simulator's further demo users (veltrano-sim --demo-users).
    const QString account = QStringLiteral("demo%1").arg(number);
    const QString name = QStringLiteral("演示学员%1").arg(number);
    return { name, account, account, name, 3, QStringLiteral("/portal/index.action") };
}

DemoPortal::DemoPortal(double timeScale, QString program, QObject* parent)
    : QObject(parent)
    , m_timeScale(timeScale)
    , m_program(std::move(program))
{
    // Standard error goes straight to our own, while standard output stays readable for
    // takeListeningLine().
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

DemoPortal::~DemoPortal()
{
    // QProcess's own destructor would kill a running child outright; stop() lets it end by
    // terminate() first.
    stop();
}

QString DemoPortal::defaultProgram()
{
    return programFor(QCoreApplication::applicationDirPath());
}

QString DemoPortal::programFor(const QString& programDir)
{
    // The build folder keeps the simulator beside kovrel; an install keeps it
    // off PATH, in the program's libexec folder, at the same distance from
    // the program wherever the prefix is.
    const QString beside = programDir + QStringLiteral("/veltrano-sim");
    if (QFileInfo(beside).isExecutable())
        return beside;
    return QDir::cleanPath(programDir + QStringLiteral("/" KOVREL_INSTALLED_SIM));
}

QStringList DemoPortal::arguments() const
{
    // Port 0 lets the system pick a free port, so the real one is known only from the line the
    // simulator prints.
    QStringList args { QStringLiteral("--demo"), QStringLiteral("--port"), QStringLiteral("0"),
        QStringLiteral("--time-scale"), QString::number(m_timeScale) };
    if (m_learners > 1)
        args << QStringLiteral("--demo-users") << QString::number(m_learners);
    return args;
}

QString DemoPortal::loginUrl() const
{
    // Empty until a start has succeeded, so callers get no half-built address.
    return m_baseUrl.isEmpty() ? QString() : m_baseUrl + DemoLearner::get().homePath;
}

std::optional<QString> DemoPortal::takeListeningLine()
{
    // The captured part ends with the port digits and has no final '/', so a path such as homePath
    // can be appended as it stands.
    static const QRegularExpression line(QStringLiteral("^listening on (http://127\\.0\\.0\\.1:\\d+)$"));
    // canReadLine() holds back a line that has only partly arrived; it stays buffered for the next
    // call. Complete lines that do not match are dropped.
    while (m_process.canReadLine()) {
        const auto match = line.match(QString::fromUtf8(m_process.readLine()).trimmed());
        if (match.hasMatch())
            return match.captured(1);
    }
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> DemoPortal::start(int timeoutMs)
{
    m_error.clear();
    const QStringList args = arguments();
    // QProcess reports a program that cannot run only as a start that never comes.
    if (!QFileInfo(m_program).isExecutable()) {
        m_error = QStringLiteral("%1 is missing or not executable").arg(m_program);
        co_return std::nullopt;
    }
    m_process.setProgram(m_program);
    m_process.setArguments(args);
    const bool started = co_await qCoro(m_process).start();
    if (!started) {
        m_error = QStringLiteral("cannot start %1: %2").arg(m_program, m_process.errorString());
        co_return std::nullopt;
    }
    // The clock for the address line starts here, after the process has started, so the time taken
    // by the launch is not counted.
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        if (std::optional<QString> url = takeListeningLine()) {
            m_baseUrl = *url;
            co_return url;
        }
        // Short slices, so that a simulator that dies is noticed at once.
        co_await qCoro(m_process).waitForReadyRead(int(std::clamp<qint64>(deadline.remainingTime(), 1, 250)));
    }
    // The line may have come in during the last wait, just as the deadline passed or the process
    // ended, so the buffer is read once more before giving up.
    if (std::optional<QString> url = takeListeningLine()) {
        m_baseUrl = *url;
        co_return url;
    }
    // The text is chosen before the kill below, which would change the state and the exit code it
    // is based on.
    m_error = m_process.state() == QProcess::Running
        ? QStringLiteral("veltrano-sim did not report its port within %1 ms").arg(timeoutMs)
        : QStringLiteral("veltrano-sim ended before it was ready (exit code %1)").arg(m_process.exitCode());
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        co_await qCoro(m_process).waitForFinished(2000);
    }
    co_return std::nullopt;
}

std::optional<QString> DemoPortal::startNow(int timeoutMs)
{
    m_error.clear();
    if (!QFileInfo(m_program).isExecutable()) {
        m_error = QStringLiteral("%1 is missing or not executable").arg(m_program);
        return std::nullopt;
    }
    m_process.start(m_program, arguments());
    if (!m_process.waitForStarted(timeoutMs)) {
        m_error = QStringLiteral("cannot start %1: %2").arg(m_program, m_process.errorString());
        return std::nullopt;
    }
    // A fresh deadline: waitForStarted() above had its own timeoutMs, so the two waits together
    // can take up to twice that value.
    const QDeadlineTimer deadline(timeoutMs);
    while (m_process.state() == QProcess::Running && !deadline.hasExpired()) {
        if (std::optional<QString> url = takeListeningLine()) {
            m_baseUrl = *url;
            return url;
        }
        // With 4000 ms left this waits at most 250 ms, with 90 ms left at most 90; the lower bound
        // of 1 keeps the wait from being zero or negative.
        m_process.waitForReadyRead(int(std::clamp<qint64>(deadline.remainingTime(), 1, 250)));
    }
    if (std::optional<QString> url = takeListeningLine()) {
        m_baseUrl = *url;
        return url;
    }
    m_error = QStringLiteral("veltrano-sim did not report its port within %1 ms").arg(timeoutMs);
    stop();
    return std::nullopt;
}

// Blocks for up to 5 seconds after terminate() and 2 more after kill(). Calling it again once the
// process has ended does nothing.
void DemoPortal::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
}
