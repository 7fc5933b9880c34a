#pragma once

#include "core/LogText.h"

#include <QCoro/QCoroTask>
#include <QString>

enum class MessageIcon { None, Information, Warning, Critical };

// What the automation (login, courses, learner dialog, update notice) may
// touch of the window it works in. The main window implements it; nothing
// below the window includes the window itself.
class Shell {
public:
    virtual ~Shell() = default;

    // Panel 1 of the status bar: replaces the message (shown translated, logged
    // as its source); the colour stays.
    virtual void setStatus(const LogText& text) = 0;
    // Red for a failure, the normal button face otherwise.
    virtual void setStatusFailed(bool failed) = 0;
    // Enables or disables the address row and the toolbar row.
    virtual void setButtonsEnabled(bool enabled) = 0;
    // The user label and the tray hint "当前登陆学员：" + name, as plain text.
    virtual void showCurrentUser(const QString& name) = 0;

    // A modal message box with one OK button, opened with open() and awaited;
    // logged as "message: ...". Headless runs and tests with injected answers
    // return at once.
    virtual QCoro::Task<> showMessage(MessageIcon icon, LogText text) = 0;
    // The same for a box that sends the user to the status bar: the box
    // carries the status text as its detail, whole.
    virtual QCoro::Task<> showMessageWithStatus(MessageIcon icon, LogText text)
    {
        return showMessage(icon, text);
    }
    // A Yes/No question whose default is No, awaited the same way; true for Yes.
    virtual QCoro::Task<bool> askYesNo(MessageIcon icon, LogText question) = 0;
    // The same, with a button that says what it does (`action`) and one that
    // cancels; true for the action.
    virtual QCoro::Task<bool> offer(MessageIcon icon, LogText text, LogText action)
    {
        Q_UNUSED(action);
        return askYesNo(icon, text);
    }
};
