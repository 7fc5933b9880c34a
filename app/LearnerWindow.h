#pragma once

#include "browser/Workspace.h"

#include <QString>

#include <memory>

class Clock;
class CourseAutomation;
class LearnerDialog;
class HistoryRecorder;
class HistoryStore;
class LearnerStore;
class LoginFlow;
class LoginPanel;
class MainWindow;
class NetworkWait;
class PortalCheck;
class QWebEngineProfile;
class SettingsDialog;
struct Settings;

// One main window with everything that works in it, wired the way its
// toolbar asks: the login and its panel, the course automation, the
// page-dialog sweep, the page dump, the portal check, the learner dialog, and the update check
// after the home page load. The window is not shown yet.
class LearnerWindow {
public:
    // Without a profile the window's tabs use the engine's default one; a
    // given profile must outlive the window.
    LearnerWindow(const Settings& settings, const Clock& clock, LearnerStore& store, const QString& dataDir,
        QWebEngineProfile* profile = nullptr);
    ~LearnerWindow();
    LearnerWindow(const LearnerWindow&) = delete;
    LearnerWindow& operator=(const LearnerWindow&) = delete;

    MainWindow& window() { return *m_window; }
    Workspace workspace() const;
    LoginFlow& login() { return *m_login; }
    LoginPanel& loginPanel() { return *m_loginPanel; }
    CourseAutomation& courses() { return *m_courses; }
    LearnerDialog& learnerDialog() { return *m_learnerDialog; }
    SettingsDialog& settingsDialog() { return *m_settingsDialog; }
    HistoryRecorder& history() { return *m_recorder; }
    // The portal check of this window's tabs (检查门户, `kovrel check`).
    PortalCheck& portalCheck() { return *m_portalCheck; }

private:
    void wireToolbar(LearnerStore& store, const Settings& settings, const QString& dataDir);
    void wirePortalCheck(LearnerStore& store, const QString& dataDir);

    const Clock& m_clock;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<NetworkWait> m_waits;
    std::unique_ptr<LoginFlow> m_login;
    LoginPanel* m_loginPanel = nullptr; // a child of the window
    LearnerDialog* m_learnerDialog = nullptr; // a child of the window
    SettingsDialog* m_settingsDialog = nullptr; // a child of the window
    std::unique_ptr<CourseAutomation> m_courses;
    std::unique_ptr<HistoryStore> m_history;
    std::unique_ptr<HistoryRecorder> m_recorder;
    std::unique_ptr<PortalCheck> m_portalCheck;
};
