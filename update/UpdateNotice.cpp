#include "update/UpdateNotice.h"

#include "core/Shell.h"
#include "update/UpdateCheck.h"

QCoro::Task<bool> showUpdateNotice(Shell& shell, QString updateHost, QString updatePath, QString dataDir)
{
    const QString address = UpdateCheck::pageUrl(updateHost, updatePath);
    if (address.isEmpty())
        co_return false;
    const bool newer = co_await checkForUpdate(address, dataDir);
    if (!newer)
        co_return false;
    co_await shell.showMessage(MessageIcon::Information,
        QStringLiteral("检测到本挂机软件有更新，请到") + updateHost + QStringLiteral("中下载最新软件。"));
    co_return true;
}
