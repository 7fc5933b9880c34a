#pragma once

#include "app/Shell.h"

#include <QList>
#include <QStringList>

#include <cstdlib>

// A Shell for dialog tests: message boxes are recorded and answered from a
// queue (else with their default); the browser side is not there.
class MessageShell : public Shell {
public:
    QStringList messages;
    QList<QMessageBox::Icon> icons;
    QList<QMessageBox::StandardButton> answers;

    void setStatus(const QString&) override { }
    void setStatusFailed(bool) override { }
    void setButtonsEnabled(bool) override { }
    TabHost& tabs() override { std::abort(); }
    PageBridge& page() override { std::abort(); }
    StudyPanel& studyPanel() override { std::abort(); }
    void showCurrentUser(const QString&) override { }
    QWidget* window() override { return nullptr; }

    QCoro::Task<QMessageBox::StandardButton> message(QMessageBox::Icon icon, QString text,
        QMessageBox::StandardButtons, QMessageBox::StandardButton defaultButton) override
    {
        messages.append(text);
        icons.append(icon);
        co_return answers.isEmpty() ? defaultButton : answers.takeFirst();
    }
};
