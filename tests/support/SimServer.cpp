/*
 * Runs the simulator as a child process, reads from its standard output which scheme and port it
 * took, and then queries and steers it over HTTP. start() has to succeed first, because the
 * addresses and the control client are built from the scheme and port it stores. The calls block,
 * and a failed one shows as an empty object, 0 or false. user() and course() fetch the state anew,
 * so two calls in a row can see different moments.
 */
#include "support/SimServer.h"

#include <httplib.h>

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>

namespace {

// Keeps a value from breaking the query it is put into: an account "a&b" becomes "a%26b" instead
// of starting another parameter.
QString enc(const QString& s)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(s));
}

} // namespace

SimServer::SimServer(QByteArray scenarioJson, double timeScale, QStringList extraArgs)
    : m_scenario(std::move(scenarioJson))
    , m_timeScale(timeScale)
    , m_extraArgs(std::move(extraArgs))
{
}

SimServer::~SimServer()
{
    stop();
}

QString SimServer::program()
{
    return QStringLiteral(KOVREL_SIM_BIN);
}

bool SimServer::start(int timeoutMs)
{
    QStringList args { QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--time-scale"),
        QString::number(m_timeScale) };
    if (!m_scenario.isEmpty()) {
        m_file = std::make_unique<QTemporaryFile>();
        // The simulator opens this file by name, so the bytes must have left our buffer first; a
        // short write counts as a failure too.
        if (!m_file->open() || m_file->write(m_scenario) != m_scenario.size() || !m_file->flush()) {
            m_error = QStringLiteral("cannot write the scenario file");
            return false;
        }
        args << QStringLiteral("--scenario") << m_file->fileName();
    }
    // Only standard output is kept for reading the "listening on" line; the simulator's errors go
    // straight to the test's own standard error.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(program(), args + m_extraArgs);
    if (!m_process.waitForStarted(timeoutMs)) {
        m_error = QStringLiteral("cannot start %1: %2").arg(program(), m_process.errorString());
        return false;
    }
    static const QRegularExpression line(QStringLiteral("^listening on (https?)://127\\.0\\.0\\.1:(\\d+)$"));
    // This wait gets the full timeoutMs again, after the one for the process start.
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        // Lines already buffered are taken first, since waiting for new data could miss them. The
        // loop ends when the time is up or the process closes.
        if (!m_process.canReadLine()
            && !m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            break;
        while (m_process.canReadLine()) {
            const auto match = line.match(QString::fromUtf8(m_process.readLine()).trimmed());
            if (match.hasMatch()) {
                m_scheme = match.captured(1);
                m_port = match.captured(2).toInt();
                return true;
            }
        }
    }
    // Worked out before stop(), which would end a running process and make both cases look like an
    // early exit.
    m_error = m_process.state() == QProcess::Running
        ? QStringLiteral("veltrano-sim did not say where it listens within %1 ms").arg(timeoutMs)
        : QStringLiteral("veltrano-sim ended with code %1 before listening").arg(m_process.exitCode());
    stop();
    return false;
}

// Returns at once when nothing runs, so the destructor may follow an explicit stop().
bool SimServer::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return true;
    m_process.terminate();
    if (m_process.waitForFinished(10000))
        return true;
    m_process.kill();
    m_process.waitForFinished(5000);
    return false;
}

QString SimServer::host() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

QString SimServer::baseUrl() const
{
    return m_scheme + QStringLiteral("://") + host();
}

QString SimServer::url(const QString& path) const
{
    return baseUrl() + path;
}

httplib::Client SimServer::control() const
{
    // The test's own loopback peer: its certificate is the one the test had made.
    httplib::Client client(baseUrl().toStdString());
    client.enable_server_certificate_verification(false);
    client.set_read_timeout(10, 0);
    return client;
}

QJsonObject SimServer::state() const
{
    httplib::Client client = control();
    const auto res = client.Get("/__sim/state");
    if (!res || res->status != 200)
        return {};
    // A body that is not a JSON object also ends up as an empty object here.
    return QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object();
}

QJsonObject SimServer::lastHeaders(const QString& path) const
{
    httplib::Client client = control();
    const auto res = client.Get("/__sim/headers", httplib::Params { { "path", path.toStdString() } }, {});
    if (!res || res->status != 200)
        return {};
    return QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object();
}

// A missing step in the chain turns into an empty object, so an unknown account and a silent
// simulator look the same.
QJsonObject SimServer::user(const QString& account) const
{
    return state().value(QStringLiteral("users")).toObject().value(account).toObject();
}

QJsonObject SimServer::course(const QString& account, const QString& name) const
{
    for (const QJsonValue& v : user(account).value(QStringLiteral("courses")).toArray())
        if (v.toObject().value(QStringLiteral("name")).toString() == name)
            return v.toObject();
    return {};
}

// The caller encodes the query values. An HTTP error comes back as its own status; 0 means that no
// response arrived.
int SimServer::post(const QString& pathAndQuery) const
{
    httplib::Client client = control();
    const auto res = client.Post(pathAndQuery.toStdString(), std::string(), "text/plain");
    return res ? res->status : 0;
}

bool SimServer::expire(const QString& account) const
{
    return post(QStringLiteral("/__sim/expire?user=") + enc(account)) == 200;
}

bool SimServer::setStalled(const QString& account, const QString& course, bool on) const
{
    // One arg() call fills the three markers in a single pass. In chained calls, the "%2F" of an
    // encoded "/" could be taken for the marker %2.
    return post(QStringLiteral("/__sim/stall?user=%1&course=%2&on=%3")
                    .arg(enc(account), enc(course), on ? QStringLiteral("1") : QStringLiteral("0")))
        == 200;
}

bool SimServer::setProgress(const QString& account, const QString& course, int percent) const
{
    return post(QStringLiteral("/__sim/progress?user=%1&course=%2&percent=%3")
                    .arg(enc(account), enc(course), QString::number(percent)))
        == 200;
}
