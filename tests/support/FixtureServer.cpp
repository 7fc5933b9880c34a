/*
 * Answers a connection with one file from the root folder, or a 404, and then closes it. Bytes
 * arriving on a socket go to serve(), which gathers the request head and writes what response()
 * builds for its target. start() must succeed before url() is used, as the port is known only
 * while listening.
 */
#include "support/FixtureServer.h"

#include <QFile>
#include <QTcpSocket>

FixtureServer::FixtureServer(const QString& root, QObject* parent)
    : QTcpServer(parent)
    , m_root(root)
{
    connect(this, &QTcpServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections, so the queue is drained.
        while (QTcpSocket* socket = nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

bool FixtureServer::start()
{
    return listen(QHostAddress::LocalHost, 0);
}

QUrl FixtureServer::url(const QString& path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/%2").arg(serverPort()).arg(path));
}

void FixtureServer::serve(QTcpSocket* socket)
{
    // The request head may come in pieces; it is kept on the socket until complete.
    const QByteArray head = socket->property("head").toByteArray() + socket->readAll();
    if (!head.contains("\r\n\r\n")) {
        socket->setProperty("head", head);
        return;
    }
    socket->setProperty("head", QByteArray());
    // "GET /a.html HTTP/1.1" splits into three parts, and the second is the target; the method is
    // not looked at.
    const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
    const QByteArray path = requestLine.size() >= 2 ? requestLine.at(1) : QByteArray("/");
    socket->write(response(path));
    // The socket closes only once the bytes just queued are written.
    socket->disconnectFromHost();
}

QByteArray FixtureServer::response(const QByteArray& target) const
{
    // "/a%20b.html?x=1" becomes "a b.html"; with its leading slash, filePath() would take it as
    // absolute and ignore the root.
    const QString path = QUrl(QString::fromUtf8(target)).path().mid(1);
    const QString file = m_root.filePath(path);
    QFile f(file);
    const bool inside = !path.contains(QLatin1String("..")) && !path.isEmpty();
    if (!inside || !f.open(QIODevice::ReadOnly))
        return "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    const QByteArray body = f.readAll();
    // .htm pages come without a charset in the header: the page itself must say it.
    const QByteArray type = path.endsWith(QLatin1String(".html")) ? "text/html; charset=utf-8"
        : path.endsWith(QLatin1String(".htm"))                    ? "text/html"
                                                                  : "application/octet-stream";
    return "HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + body;
}
