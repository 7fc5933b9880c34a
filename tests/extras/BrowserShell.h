#pragma once

#include "app/PubData.h"
#include "app/Shell.h"
#include "browser/PageBridge.h"

#include <QMainWindow>

#include <memory>

class Clock;

// A main window with the real tabs and page bridge and nothing else of the
// program's window: what the page dialogs and the page dump need.
class BrowserShell : public Shell {
public:
    explicit BrowserShell(const Clock& clock);
    ~BrowserShell() override;

    QMainWindow root;
    QStringList messages;

    void setStatus(const QString&) override { }
    void setStatusFailed(bool) override { }
    void setButtonsEnabled(bool) override { }
    TabHost& tabs() override { return *m_tabs; }
    PageBridge& page() override { return *m_bridge; }
    StudyPanel& studyPanel() override;
    void showCurrentUser(const QString&) override { }
    QWidget* window() override { return &root; }
    QCoro::Task<QMessageBox::StandardButton> message(QMessageBox::Icon, QString text,
        QMessageBox::StandardButtons, QMessageBox::StandardButton answer) override;

    // Loads `url` into tab 0 and waits for the load to finish.
    bool load(const QString& url);

private:
    PubData m_pub;
    TabHost* m_tabs;
    std::unique_ptr<PageBridge> m_bridge;
};
