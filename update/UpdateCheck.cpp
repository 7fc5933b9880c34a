/*
 * Fetches the published update page over HTTP and decides whether it names a later date than the
 * build. checkForUpdate waits for downloadToFile, which collects the body through the reply's
 * signals and commits it only after size, time, status and writes have passed. Only then is the
 * saved page read back through IniFile and its date parsed. Both are coroutines that need a
 * running event loop to resume.
 */
#include "update/UpdateCheck.h"

#include "core/AppLog.h"
#include "update/IniFile.h"
#include "update/ParseDate.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace {

struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

QNetworkRequest updateRequest(const QString& address)
{
    QNetworkRequest request { QUrl(address) };
    request.setRawHeader("Accept",
        "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, "
        "application/x-shockwave-flash, */*");
    request.setRawHeader("Accept-Language", "zh-cn");
    request.setRawHeader("Content-Type", "application/x-www-form-urlencoded");
    request.setRawHeader(
        "User-Agent", "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; Maxthon; .NET CLR 1.1.4322)");
    return request;
}

bool succeeded(QNetworkReply& reply)
{
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply.error() == QNetworkReply::NoError && status >= 200 && status < 300)
        return true;
    AppLog::instance().note(QStringLiteral("update page %1 not fetched: %2 (status %3)")
                                .arg(reply.url().toString(), reply.errorString())
                                .arg(status));
    return false;
}

} // namespace

namespace UpdateCheck {

QString pageUrl(const QString& host, const QString& path)
{
    return host.isEmpty() ? QString() : QStringLiteral("http://") + host + path;
}

} // namespace UpdateCheck

// The strings are taken by value because the coroutine frame must own them across co_await; a
// reference could outlive the caller's string.
QCoro::Task<bool> downloadToFile(QString address, QString fileName, int timeLimitMs)
{
    const auto privateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // The page lands in a new file that replaces the old one only once it is
    // whole: a failed check leaves the last good page in place.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        AppLog::instance().note(QStringLiteral("%1 not writable: %2").arg(fileName, file.errorString()));
        co_return false;
    }
    file.setPermissions(privateFile);
    bool written = true;
    bool tooLarge = false;
    bool late = false;
    qint64 received = 0;
    // The coroutine may end inside one of the reply's signals: the reply goes
    // later, with its manager, and no handler outlives this frame.
    const std::unique_ptr<QNetworkAccessManager, DeleteLater> client(new QNetworkAccessManager);
    QNetworkReply* reply = client->get(updateRequest(address));
    // Context object for the connections below. It is declared after the variables the handlers
    // capture, so it is destroyed before them and takes the connections with it.
    QObject frame;
    // Reads at most one byte past the cap, however much the server sends.
    reply->setReadBufferSize(UpdateCheck::MaxPageBytes + 1);
    const auto take = [&file, &written, &tooLarge, &late, &received, reply] {
        if (tooLarge || late)
            return;
        const QByteArray chunk = reply->readAll();
        received += chunk.size();
        if (received > UpdateCheck::MaxPageBytes) {
            tooLarge = true;
            // Queued, because take can run inside readyRead: a direct abort would emit finished
            // and could resume the coroutine in the middle of this handler.
            QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
            return;
        }
        // The write stands first so that it still runs after an earlier failure, while the flag
        // stays false once it has turned false.
        written = file.write(chunk) >= 0 && written;
    };
    QObject::connect(reply, &QIODevice::readyRead, &frame, take);
    // A server that sends a byte now and then must not keep the check alive.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &frame, [&late, reply] {
        late = true;
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    });
    deadline.start(timeLimitMs);
    co_await reply;
    deadline.stop();
    // Picks up what is still buffered when the reply finishes. This can still raise tooLarge, so
    // the limits are tested afterwards.
    take();
    // Tested before succeeded, since an abort also shows as a reply error and would be logged as
    // an ordinary fetch failure.
    if (tooLarge || late) {
        AppLog::instance().note(tooLarge
                ? QStringLiteral("update page %1 not read: larger than %2 bytes")
                      .arg(address)
                      .arg(UpdateCheck::MaxPageBytes)
                : QStringLiteral("update page %1 not fetched: no whole answer within %2 ms")
                      .arg(address)
                      .arg(timeLimitMs));
        file.cancelWriting();
        co_return false;
    }
    if (!succeeded(*reply) || !written) {
        file.cancelWriting();
        co_return false;
    }
    if (!file.commit()) {
        AppLog::instance().note(QStringLiteral("%1 not written: %2").arg(fileName, file.errorString()));
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> checkForUpdate(QString address, QString dataDir)
{
    // dataDir has to end with a separator, as the name is appended directly.
    const QString local = dataDir + QStringLiteral("update.ini");
    const bool downloaded = co_await downloadToFile(address, local);
    if (!downloaded)
        co_return false;
    // A page without the key yields 1900-1-1, which parses and is earlier than the build date, so
    // the answer is false with no log line.
    const QString published = IniFile::readString(
        local, QStringLiteral("kovrel.exe"), QStringLiteral("更新日期"), UpdateCheck::DefaultDate);
    const std::optional<QDateTime> publishedDate = parseDate(published);
    const std::optional<QDateTime> buildDate = parseDate(UpdateCheck::BuildDate);
    if (!publishedDate || !buildDate) {
        AppLog::instance().note(QStringLiteral("update page date is not a date: %1").arg(published));
        co_return false;
    }
    // Strictly later: 2016-7-18 against the same build date gives false, while 2016-7-18 0:01
    // gives true, as a date without a time means midnight.
    co_return *publishedDate > *buildDate;
}
