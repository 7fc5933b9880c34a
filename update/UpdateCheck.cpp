#include "update/UpdateCheck.h"

#include "core/AppLog.h"
#include "update/IniFile.h"
#include "update/ParseDate.h"

#include <QCoroNetworkReply>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <memory>

namespace {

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
    request.setTransferTimeout(UpdateCheck::ReadTimeoutMs);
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

QCoro::Task<bool> downloadToFile(QString address, QString fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        AppLog::instance().note(QStringLiteral("%1 not writable: %2").arg(fileName, file.errorString()));
        co_return false;
    }
    QNetworkAccessManager client;
    std::unique_ptr<QNetworkReply> reply(client.get(updateRequest(address)));
    bool written = true;
    QNetworkReply* source = reply.get();
    QObject::connect(source, &QIODevice::readyRead, source,
        [&file, &written, source] { written = file.write(source->readAll()) >= 0 && written; });
    co_await source;
    written = file.write(reply->readAll()) >= 0 && written;
    const bool ok = succeeded(*reply) && written && file.flush();
    file.close();
    co_return ok;
}

QCoro::Task<bool> checkForUpdate(QString address, QString dataDir)
{
    const QString local = dataDir + QStringLiteral("update.ini");
    const bool downloaded = co_await downloadToFile(address, local);
    if (!downloaded)
        co_return false;
    const QString published = IniFile::readString(
        local, QStringLiteral("kovrel.exe"), QStringLiteral("更新日期"), UpdateCheck::DefaultDate);
    try {
        co_return parseDate(published) > parseDate(UpdateCheck::BuildDate);
    } catch (const DateError&) {
        AppLog::instance().note(QStringLiteral("update page date is not a date: %1").arg(published));
        co_return false;
    }
}
