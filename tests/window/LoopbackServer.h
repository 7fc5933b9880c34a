#pragma once

#include <QString>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

// A small page server on 127.0.0.1 for the window tests: every path answers
// with a page titled after the path, and the server counts the requests per path.
class LoopbackServer {
public:
    LoopbackServer();
    ~LoopbackServer();

    QString url(const QString& path) const;
    int hits(const QString& path) const;

private:
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::map<std::string, int> m_hits;
};
