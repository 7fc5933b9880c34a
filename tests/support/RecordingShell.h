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

    void setStatus(const LogText& text) override { statuses << text.source(); }
    void setStatusFailed(bool) override { }
    void setButtonsEnabled(bool) override { }
    void showCurrentUser(const QString&) override { }

    QCoro::Task<> showMessage(MessageIcon icon, LogText text) override
    {
        messages.append(text.source());
        icons.append(icon);
        co_return;
    }

    QCoro::Task<bool> askYesNo(MessageIcon icon, LogText question) override
    {
        messages.append(question.source());
        icons.append(icon);
        co_return answers.isEmpty() ? false : answers.takeFirst();
    }
};
