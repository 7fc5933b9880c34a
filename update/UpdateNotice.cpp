#include "update/UpdateNotice.h"

#include "app/Shell.h"
#include "update/UpdateCheck.h"

#include <QAbstractButton>
#include <QWidget>

QCoro::Task<> UpdateNotice(Shell& shell, QString updateHost, QString updatePath, QString dataDir)
{
    const QString address = UpdateCheck::pageUrl(updateHost, updatePath);
    if (address.isEmpty())
        co_return;
    const bool newer = co_await CheckForUpdate(address, dataDir);
    if (!newer)
        co_return;
    co_await shell.message(QMessageBox::Information,
        QStringLiteral("检测到本挂机软件有更新，请到") + updateHost + QStringLiteral("中下载最新软件。"));
    if (auto* button = shell.window()->findChild<QAbstractButton*>(QStringLiteral("Btn_myhome")))
        button->setText(QStringLiteral("有新软件"));
}
