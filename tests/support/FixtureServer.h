#pragma once

#include <QDir>
#include <QTcpServer>
#include <QUrl>

// Serves the files of one folder over HTTP on 127.0.0.1 (a free port), so
// that fixture pages and their frames share a real origin. GET only; it
// stops with the object.
class FixtureServer : public QTcpServer {
    Q_OBJECT
public:
    explicit FixtureServer(const QString& root, QObject* parent = nullptr);

    bool start();
    QUrl url(const QString& path) const; // path relative to the root, e.g. "tables.html"

private:
    void serve(QTcpSocket* socket);
    QByteArray response(const QByteArray& path) const;

    QDir m_root;
};
