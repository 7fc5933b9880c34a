/*
 * Lets a second start hand over to the process that already holds the data folder. Both sides
 * derive the same socket path from the folder. The holder listens and answers "raise" with
 * "raised" after calling its raise callback, while bringForward connects, asks and compares the
 * reply. Creating a RunningWindow needs the folder to be held already, because it removes whatever
 * socket it finds there.
 */
#include "app/RunningWindow.h"

#include "core/AppLog.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace {

// The limit of a single wait, not of the whole exchange: connecting, writing and each read may
// take this long.
constexpr int kWaitMs = 3000;
const QByteArray kAsk = QByteArrayLiteral("raise\n");
const QByteArray kDone = QByteArrayLiteral("raised\n");

// In the user's own runtime folder, where other users cannot reach it; one
// name per folder, however the folder was written on the command line.
QString socketPath(const QString& dataDir)
{
    // "data", "./data" and a symbolic link to it resolve to one path and so to one name. A folder
    // that does not exist has no canonical path, and the text as given is hashed instead.
    const QString canonical = QFileInfo(dataDir).canonicalFilePath();
    const QByteArray key = (canonical.isEmpty() ? dataDir : canonical).toUtf8();
    // Sixteen hex digits keep the name short, as the path of a Unix socket has a tight length
    // limit.
    const QString name = QStringLiteral("kovrel-")
        + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(16));
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return QDir(folder).filePath(name);
}

} // namespace

RunningWindow::RunningWindow(const QString& dataDir, std::function<void()> raise, QObject* parent)
    : QObject(parent)
    , m_server(new QLocalServer(this))
    , m_raise(std::move(raise))
{
    const QString path = socketPath(dataDir);
    // This process holds the folder: a socket left there is a dead holder's.
    QLocalServer::removeServer(path);
    // Has to be set before listen(), which creates the socket with these access rights.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // A failure here is logged and the program runs on; a second start then gets no answer.
    if (!m_server->listen(path)) {
        AppLog::instance().note(QStringLiteral("a second start cannot bring this window forward: %1")
                                    .arg(m_server->errorString()));
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, &RunningWindow::answer);
}

RunningWindow::~RunningWindow() = default;

void RunningWindow::answer()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // Data may come in pieces: "rai" waits for the next readyRead, whereas seven bytes
            // without a newline exceed the six of kAsk and end the connection.
            if (!socket->canReadLine()) {
                // A caller that sends no line is not a second start: it gets nothing.
                if (socket->bytesAvailable() > kAsk.size())
                    socket->abort();
                return;
            }
            // Reading one byte more than kAsk holds makes a longer line compare unequal. The reply
            // goes out after m_raise() has returned, so the caller does not hear "raised" too
            // early.
            if (socket->readLine(kAsk.size() + 1) == kAsk) {
                AppLog::instance().note(
                    QStringLiteral("a second start on this data folder: the window is brought to the front"));
                m_raise();
                socket->write(kDone);
                socket->flush();
            }
            socket->disconnectFromServer();
        });
    }
}

bool RunningWindow::bringForward(const QString& dataDir)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath(dataDir));
    if (!socket.waitForConnected(kWaitMs))
        return false;
    socket.write(kAsk);
    if (!socket.waitForBytesWritten(kWaitMs))
        return false;
    QByteArray reply;
    // Stops at the newline, at a silent holder, or once more bytes than kDone have come, so a
    // foreign server cannot keep it reading.
    while (!reply.endsWith('\n') && reply.size() <= kDone.size() && socket.waitForReadyRead(kWaitMs))
        reply += socket.readAll();
    return reply == kDone;
}
