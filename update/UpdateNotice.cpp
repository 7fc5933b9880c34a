/*
 * Turns the update check into one optional log message; an empty address ends it before any
 * request, and a failed check looks like no newer version.
 */
#include "update/UpdateNotice.h"

#include "update/UpdateCheck.h"

QCoro::Task<std::optional<LogText>> updateNotice(QString updateHost, QString updatePath, QString dataDir)
{
    const QString address = UpdateCheck::pageUrl(updateHost, updatePath);
    if (address.isEmpty())
        co_return std::nullopt;
    const bool newer = co_await checkForUpdate(address, dataDir);
    if (!newer)
        co_return std::nullopt;
    co_return LogText::composed(
        QT_TRANSLATE_NOOP("Log", "检测到本挂机软件有更新，请到%1中下载最新软件。"), updateHost);
}
