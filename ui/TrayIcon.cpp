#include "ui/TrayIcon.h"

#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QTextDocument>

TrayIcon::TrayIcon(QWidget* menuOwner)
    : QSystemTrayIcon(menuOwner)
{
    setObjectName(QStringLiteral("MyTrayIcon"));
    setIcon(programIcon());

    m_menu = new QMenu(menuOwner);
    m_menu->setObjectName(QStringLiteral("PopupMenu1"));
    QAction* open = m_menu->addAction(tr("打开主窗口"));
    open->setObjectName(QStringLiteral("N1"));
    m_menu->addSeparator();
    QAction* quit = m_menu->addAction(tr("退出"));
    quit->setObjectName(QStringLiteral("N5"));
    setContextMenu(m_menu);

    connect(open, &QAction::triggered, this, &TrayIcon::restoreRequested);
    connect(quit, &QAction::triggered, this, &TrayIcon::exitRequested);
    connect(this, &QSystemTrayIcon::activated, this, [this](ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            emit restoreRequested();
    });
}

void TrayIcon::setUserHint(const QString& name)
{
    // Tray tool tips are shown as rich text when they look like markup; a
    // portal user name must show as it is.
    const QString hint = tr("当前登陆学员：") + name;
    setToolTip(Qt::mightBeRichText(hint) ? Qt::convertFromPlainText(hint) : hint);
}

QIcon TrayIcon::programIcon()
{
    // The installed icon where the desktop's theme has it; run from a build, a drawn one.
    const QIcon installed = QIcon::fromTheme(QStringLiteral("io.github.pelmar.kovrel"));
    if (!installed.isNull())
        return installed;
    QPixmap pixmap(32, 32);
    pixmap.fill(QColor(0x2E, 0x7D, 0x32));
    QPainter painter(&pixmap);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(22);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("V"));
    return QIcon(pixmap);
}
