#pragma once

#include <QSystemTrayIcon>

class QMenu;
class QWidget;

// MyTrayIcon with its menu PopupMenu1: "打开主窗口", a separator, "退出".
// Shown only while the program sits minimised in the tray.
class TrayIcon : public QSystemTrayIcon {
    Q_OBJECT
public:
    // The menu is a child of `menuOwner` so it goes with the main window.
    explicit TrayIcon(QWidget* menuOwner);

    void setUserHint(const QString& name); // "当前登陆学员：" + name, as text
    static QIcon programIcon();

signals:
    void restoreRequested(); // N1 or a left click on the icon
    void exitRequested(); // N5

private:
    QMenu* m_menu = nullptr;
};
