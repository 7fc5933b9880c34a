#pragma once

#include <QCoreApplication>
#include <QPointer>
#include <QWebEnginePage>

#include "browser/PageDialogs.h"

// A page that shows its script dialogs as page dialogs owned by `owner`, the
// way the program's web page does, and counts the leave-page prompts.
class DialogTestPage : public QWebEnginePage {
public:
    DialogTestPage(QWidget* owner, QObject* parent) : QWebEnginePage(parent), m_owner(owner) {}

    int leavePrompts = 0;

protected:
    void javaScriptAlert(const QUrl&, const QString& text) override { PageDialogs::alert(m_owner, text); }

    bool javaScriptConfirm(const QUrl&, const QString& text) override
    {
        const QString leaveText = QCoreApplication::translate(
            "QWebEnginePage",
            "Are you sure you want to leave this page? Changes that you made may not be saved.");
        if (text != leaveText)
            return PageDialogs::confirm(m_owner, text);
        ++leavePrompts;
        return PageDialogs::leavePage(m_owner);
    }

    bool javaScriptPrompt(const QUrl&, const QString& text, const QString& value, QString* result) override
    {
        return PageDialogs::prompt(m_owner, text, value, result);
    }

private:
    QPointer<QWidget> m_owner;
};
