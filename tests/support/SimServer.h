#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>

#include <memory>

namespace httplib {
class Client;
}

// Runs veltrano-sim for one test: a scenario given as JSON text (empty: the
// built-in demo), a free port on 127.0.0.1, and blocking access to the
// simulator's state and control endpoints. The process ends with the object.
//
//     SimServer sim(R"({"users":[{"account":"a","password":"p"}]})");
//     QVERIFY2(sim.start(), qPrintable(sim.errorString()));
//     ... sim.url("/portal/index.action") ... sim.user("a")["loginsOk"] ...
class SimServer {
public:
    explicit SimServer(QByteArray scenarioJson = {}, double timeScale = 0.01, QStringList extraArgs = {});
    ~SimServer();
    SimServer(const SimServer&) = delete;
    SimServer& operator=(const SimServer&) = delete;

    // Starts the process and waits for its "listening on" line.
    bool start(int timeoutMs = 30000);
    // SIGTERM; true when that ended it (or it was not running), false when it had to be killed.
    bool stop();
    QString errorString() const { return m_error; }

    int port() const { return m_port; }
    QString host() const; // "127.0.0.1:PORT"
    QString baseUrl() const; // "http://127.0.0.1:PORT" (https with --tls-cert)
    QString url(const QString& path) const; // baseUrl() + path

    // GET /__sim/state; empty when the simulator does not answer.
    QJsonObject state() const;
    // GET /__sim/headers: the headers of the last request on `path` (names in lower case); empty when none.
    QJsonObject lastHeaders(const QString& path) const;
    QJsonObject user(const QString& account) const;
    // The course of that user named `name` (list or class course); empty when absent.
    QJsonObject course(const QString& account, const QString& name) const;

    bool expire(const QString& account) const;
    bool setStalled(const QString& account, const QString& course, bool on) const;
    bool setProgress(const QString& account, const QString& course, int percent) const;

    // Status of a bare POST to `pathAndQuery` (0 when it failed).
    int post(const QString& pathAndQuery) const;
    static QString program();

private:
    httplib::Client control() const;

    QByteArray m_scenario;
    double m_timeScale;
    QStringList m_extraArgs;
    std::unique_ptr<QTemporaryFile> m_file;
    QProcess m_process;
    int m_port = 0;
    QString m_scheme = QStringLiteral("http");
    QString m_error;
};
