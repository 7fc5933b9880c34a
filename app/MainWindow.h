#pragma once

#include "app/AppContext.h"
#include "app/Shell.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class AddressRow;
class StatusLine;
class ToolbarRow;
class TrayIcon;

// Tfrm_main: address and toolbar rows, the tabs pgc1, the status bar, the
// floating study panel and the tray icon. The operations behind the toolbar
// buttons live in their own subsystems, which reach the window through Shell.
class MainWindow : public QMainWindow, public Shell {
    Q_OBJECT
public:
    explicit MainWindow(AppContext& ctx, QWidget* parent = nullptr);
    ~MainWindow() override;

    void setStatus(const QString& text) override;
    void setStatusFailed(bool failed) override;
    void setButtonsEnabled(bool enabled) override;
    TabHost& tabs() override;
    PageBridge& page() override;
    StudyPanel& studyPanel() override;
    void showCurrentUser(const QString& name) override;
    QCoro::Task<QMessageBox::StandardButton> message(QMessageBox::Icon icon, QString text,
        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
        QMessageBox::StandardButton defaultButton = QMessageBox::Ok) override;
    QWidget* window() override { return this; }

    // getcurruser: after every finished load of any tab and on clicks of the user labels.
    void setCurrentUserHook(std::function<void()> hook) { m_currentUserHook = std::move(hook); }
    // The update check, at the end of the start-up page load.
    void setStartupHook(std::function<void()> hook) { m_startupHook = std::move(hook); }
    // Answers message boxes without showing them (tests); nullopt takes the default.
    using MessageAnswerer = std::function<std::optional<QMessageBox::StandardButton>(const QString&)>;
    void setMessageAnswerer(MessageAnswerer answerer) { m_answerer = std::move(answerer); }

    // The start-up page load: home page from the store into the address bar,
    // tab 0 sent there unless it shows exactly that address, then the update check.
    void softShowMD();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildRows(QWidget* central);
    void connectRows();
    void connectTabs();
    static QCoro::Task<> formShow(QPointer<MainWindow> window);
    QCoro::Task<> goToAddress(bool setHome);
    void runCurrentUserHook(const QString& context);
    void minimiseToTray();
    void restoreFromTray();
    void exitProgram();
    void openHelp();
    void openMakerPage();

    AppContext m_ctx;
    AddressRow* m_address = nullptr;
    ToolbarRow* m_toolbar = nullptr;
    TabHost* m_tabs = nullptr;
    StatusLine* m_status = nullptr;
    StudyPanel* m_panel = nullptr;
    TrayIcon* m_tray = nullptr;
    std::unique_ptr<PageBridge> m_page;
    std::function<void()> m_currentUserHook;
    std::function<void()> m_startupHook;
    MessageAnswerer m_answerer;
    bool m_shownOnce = false;
};
