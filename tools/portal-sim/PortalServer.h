#pragma once

#include "PortalState.h"
#include "Scenario.h"
#include "SimClock.h"
#include "TlsFiles.h"

#include <httplib.h>

#include <QJsonObject>
#include <QString>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

// The portal over HTTP on 127.0.0.1, with the scenario's faults and the
// /__sim/ endpoints that let tests see and steer what happened.
class PortalServer {
public:
    // With `tls` (files that are there), every port serves HTTPS with it.
    PortalServer(const Scenario& scenario, const SimClock& clock, const TlsFiles& tls = {});
    ~PortalServer();

    // The bound port (a free one for 0), or -1.
    int bind(int port);
    // Serves until stop(); false when serving failed.
    bool listen();
    void stop();
    bool isRunning() const { return m_server.is_running(); }
    // False when the certificate or key could not be loaded.
    bool isValid() const { return m_server.is_valid(); }
    // "http" or "https".
    QString scheme() const { return m_tls.isEmpty() ? QStringLiteral("http") : QStringLiteral("https"); }
    // After listen() returned: how long the portal is to stay down before it
    // listens again on its port (POST /__sim/down), once; nullopt for a real stop.
    std::optional<std::chrono::milliseconds> takeOutage();

private:
    using Request = httplib::Request;
    using Response = httplib::Response;

    void addPortalRoutes();
    void addPlayerRoutes(httplib::Server& server);
    void setUpServer(httplib::Server& server, const QString& hitPrefix);
    QString frameOrigin() const;
    void addControlRoutes();
    httplib::Server::HandlerResponse preRoute(const Request& req, Response& res, const QString& hitPrefix);
    bool takeFault(int& used, int times);

    std::optional<QString> liveUser(const Request& req) const;
    // The logged-in user, or nullopt after answering with the login page.
    std::optional<UserState> requireUser(const Request& req, Response& res);
    void sendHtml(const Request& req, Response& res, const QString& html);
    void sendLogin(const Request& req, Response& res, const QString& notice);
    void login(const Request& req, Response& res);
    void openPlayer(const Request& req, Response& res);
    void openFrame(const Request& req, Response& res);
    void playerPost(const Request& req, Response& res, bool start);
    void sendUpdate(Response& res) const;
    void sendState(Response& res) const;
    void sendHeaders(const Request& req, Response& res) const;

    const Scenario m_scenario;
    const SimClock& m_clock;
    const TlsFiles m_tls;
    PortalState m_state;
    std::unique_ptr<httplib::Server> m_ownServer;
    httplib::Server& m_server;
    // The player frame's own server (scenario "playerFrameOrigin": "second-port"), or null.
    std::unique_ptr<httplib::Server> m_frameServer;
    int m_framePort = -1;
    std::thread m_frameThread;
    mutable std::mutex m_faultMutex;
    std::vector<int> m_dialogUsed;
    std::vector<int> m_errorUsed;
    // Error faults added at run time (POST /__sim/error), with their use counts.
    std::vector<std::pair<ErrorFault, int>> m_addedErrors;
    // Dialog faults added at run time (POST /__sim/dialog), with their use counts.
    std::vector<std::pair<DialogFault, int>> m_addedDialogs;
    // Real milliseconds the portal stays down after the stop POST /__sim/down asked for.
    std::optional<std::chrono::milliseconds> m_outage;
    std::map<std::string, int> m_hits;
    // The request headers of the last request per path, cookies left out.
    std::map<std::string, QJsonObject> m_lastHeaders;
};
