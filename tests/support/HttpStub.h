#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

// A loopback HTTP server for one test that answers every GET from a handler
// (status, body, and what the client sent), on 127.0.0.1 at a free port; it
// stops when destroyed.
class HttpStub {
public:
    struct Reply {
        int status = 200;
        std::string body;
        std::string contentType = "text/html";
    };
    // Path and request headers ("Name: value" lines) in, reply out; runs on the server thread.
    using Handler = std::function<Reply(const std::string& path, const std::string& headers)>;

    explicit HttpStub(Handler handler);
    ~HttpStub();

    QString base() const; // "http://127.0.0.1:PORT"
    QString host() const; // "127.0.0.1:PORT"

private:
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
};
