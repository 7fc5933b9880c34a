/*
 * Binds a free loopback port in the constructor, serves it from a thread of its own, and has the
 * destructor stop the server before joining that thread.
 */
#include "HttpStub.h"

#include <httplib.h>

#include <chrono>

HttpStub::HttpStub(Handler handler)
    : m_server(std::make_unique<httplib::Server>())
{
    m_server->Get(".*", [handler](const httplib::Request& req, httplib::Response& res) {
        std::string headers;
        for (const auto& [name, value] : req.headers)
            headers += name + ": " + value + "\n";
        const Reply reply = handler(req.path, headers);
        res.status = reply.status;
        res.set_content(reply.body, reply.contentType);
    });
    // Binding before the thread starts settles the port early, so base() and host() are right once
    // the constructor returns. With no positive port, the wait below is skipped.
    m_port = m_server->bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // stop() before the accept loop runs would be lost and leave the thread running.
    while (m_port > 0 && !m_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

HttpStub::~HttpStub()
{
    m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
}

QString HttpStub::base() const
{
    return QStringLiteral("http://") + host();
}

QString HttpStub::host() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}
