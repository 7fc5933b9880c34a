#pragma once

#include "core/Shell.h"

#include <QList>
#include <QStringList>

// A Shell for tests without a main window: status texts and message boxes are
// recorded; questions are answered from a queue, else with their default (No).
class RecordingShell : public Shell {
public:
    QStringList statuses;
    QStringList messages;
    QList<MessageIcon> icons;
    QList<bool> answers;

    void setStatus(const QString& text) override { statuses << text; }
    void setStatusFailed(bool) override { }
    void setButtonsEnabled(bool) override { }
    void showCurrentUser(const QString&) override { }

    QCoro::Task<> showMessage(MessageIcon icon, QString text) override
    {
        messages.append(text);
        icons.append(icon);
        co_return;
    }

    QCoro::Task<bool> askYesNo(MessageIcon icon, QString question) override
    {
        messages.append(question);
        icons.append(icon);
        co_return answers.isEmpty() ? false : answers.takeFirst();
    }
};
