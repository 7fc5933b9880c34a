/*
 * Serves a generated page for each path from a background thread and counts the requests. The
 * constructor returns once the server loop runs or about five seconds have passed, and the
 * destructor ends the thread. The handler writes the counts and hits() reads them, both under
 * m_mutex.
 */
#include "window/LoopbackServer.h"

#include <httplib.h>

#include <chrono>

LoopbackServer::LoopbackServer()
    : m_server(std::make_unique<httplib::Server>())
{
    m_server->Get(R"(/.*)", [this](const httplib::Request& request, httplib::Response& response) {
        {
            std::lock_guard lock(m_mutex);
            ++m_hits[request.path];
        }
        response.set_content("<html><head><title>" + request.path + "</title></head><body><p>page "
                + request.path + "</p></body></html>",
            "text/html; charset=utf-8");
    });
    // Bound before the thread starts, so the port is known when url() is first called.
    m_port = m_server->bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // stop() only reaches a server whose loop runs; the socket already listens.
    for (int i = 0; i < 5000 && !m_server->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LoopbackServer::~LoopbackServer()
{
    // The loop has to be told to end first, or join() would wait for it forever.
    m_server->stop();
    m_thread.join();
}

QString LoopbackServer::url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
}

// A path that was never asked for gives 0 and adds no entry.
int LoopbackServer::hits(const QString& path) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_hits.find(path.toStdString());
    return it == m_hits.end() ? 0 : it->second;
}
