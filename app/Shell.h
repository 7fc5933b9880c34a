#pragma once

#include <QCoro/QCoroTask>
#include <QMessageBox>
#include <QString>

class PageBridge;
class StudyPanel;
class TabHost;
class QWidget;

// What the automation (login, courses, update) may touch of the main window.
// The main window implements it; automation never includes the window itself.
class Shell {
public:
    virtual ~Shell() = default;

    // Panel 1 of the status bar: replaces the message (and logs it); the colour stays.
    virtual void setStatus(const QString& text) = 0;
    // Red for a failure, the normal button face otherwise.
    virtual void setStatusFailed(bool failed) = 0;
    // setbuttonok: enables or disables the address row and the toolbar row.
    virtual void setButtonsEnabled(bool enabled) = 0;

    virtual TabHost& tabs() = 0;
    virtual PageBridge& page() = 0;
    virtual StudyPanel& studyPanel() = 0;

    // lbl_username and the tray hint "当前登陆学员：" + name, as plain text.
    virtual void showCurrentUser(const QString& name) = 0;

    // A modal message box opened with open() and awaited; logged as
    // "message: ...". Headless runs and tests with injected answers return
    // at once with the default (or injected) answer.
    virtual QCoro::Task<QMessageBox::StandardButton> message(
        QMessageBox::Icon icon, QString text,
        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
        QMessageBox::StandardButton defaultButton = QMessageBox::Ok) = 0;

    // Parent for dialogs and floating panels.
    virtual QWidget* window() = 0;
};
