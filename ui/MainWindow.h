#pragma once

// How ui calls fail: the window is where failures end. A reason from below is
// a LogText, shown translated in a message box or the status line and logged
// in Chinese; ui code reports through those and through signals, not returns.

#include "core/Shell.h"

#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class AddressRow;
class Clock;
class HelpWindow;
class QLabel;
class LearnerStore;
class PageBridge;
class QWebEngineProfile;
class StatusLine;
class StudyPanel;
class TabHost;
class ToolbarRow;
class TrayIcon;
struct Settings;

// Tfrm_main: address and toolbar rows, the tabs pgc1, the status bar, the
// floating study panel and the tray icon. The operations behind the toolbar
// buttons live in their own layers: the window says what the user asked for,
// and the application connects it.
class MainWindow : public QMainWindow, public Shell {
    Q_OBJECT
public:
    // Without a profile the tabs use the engine's default one.
    MainWindow(const Settings& settings, const Clock& clock, LearnerStore& store, QString dataDir,
        QWebEngineProfile* profile = nullptr, QWidget* parent = nullptr);
    ~MainWindow() override;

    void setStatus(const LogText& text) override;
    void setStatusFailed(bool failed) override;
    void setButtonsEnabled(bool enabled) override;
    void showCurrentUser(const QString& name) override;
    QCoro::Task<> showMessage(MessageIcon icon, LogText text) override;
    QCoro::Task<> showMessageWithStatus(MessageIcon icon, LogText text) override;
    QCoro::Task<bool> askYesNo(MessageIcon icon, LogText question) override;
    QCoro::Task<bool> offer(MessageIcon icon, LogText text, LogText action) override;

    TabHost& tabs();
    PageBridge& page();
    StudyPanel& studyPanel();
    ToolbarRow& toolbar();

    // Message boxes take their default answer at once (headless runs).
    // Unattended: no questions wait for a click, and (unless player/mute says
    // otherwise) the pages make no sound.
    void setUnattended(bool unattended);
    // Answers message boxes without showing them (tests), given the source text; nullopt takes the default.
    using MessageAnswerer = std::function<std::optional<QMessageBox::StandardButton>(const QString&)>;
    void setMessageAnswerer(MessageAnswerer answerer) { m_answerer = std::move(answerer); }
    // What opens the help page and the maker's page on the desktop; false when
    // nothing did (tests stand in for a desktop without a browser).
    using UrlOpener = std::function<bool(const QUrl&)>;
    void setUrlOpener(UrlOpener opener) { m_openUrl = std::move(opener); }

    // Whether the desktop has a tray to minimise to (tests decide it).
    void setTrayCheck(std::function<bool()> check) { m_trayAvailable = std::move(check); }
    // A notice on the tray icon while the window sits in the tray; false otherwise.
    bool showTrayMessage(const QString& title, const QString& body);

    // The start-up page load: home page from the store into the address bar,
    // tab 0 sent there unless it shows exactly that address; then homePageLoaded.
    // When that load fails and there is no learner yet, tab 0 shows the start page.
    void loadHomePage();
    void showStartPage();

    // Shows the window maximised, with a usable normal size to fall back to:
    // without a maximising window manager, and after un-maximising.
    void showMaximisedAtUsableSize();
    static QSize usableSize(const QSize& available);

    // Shown, out of the tray, in front: a second start asked for this window.
    void bringToFront() { restoreFromTray(); }

    // A strip above the tabs; hidden while empty. The demo says there what it runs on.
    void setBanner(const QString& text);

    // While `isStudying` says so, closing the window or 退出 asks first; a Yes
    // emits studyStopRequested before the window closes. Unattended runs never ask.
    void setStudyingCheck(std::function<bool()> isStudying) { m_isStudying = std::move(isStudying); }
    // The question that close asks; empty puts back the study's own.
    void setCloseQuestion(const QString& question) { m_closeQuestion = question; }
    // False: 退出 in the tray closes this window only, the program goes on.
    void setEndsProgram(bool ends) { m_endsProgram = ends; }
    // Put before every line the window and what works in it log while several learners run; empty: none.
    void setLogName(const QString& name);

signals:
    // After every finished load of any tab and on clicks of the user labels:
    // the logged-in user's name may have changed. Slots run inside a guard.
    void currentUserWanted();
    // The start-up page load went out (the update check follows it).
    void homePageLoaded();
    // The user chose to close while studying: the study stops first.
    void studyStopRequested();
    // The window closed (not merely hidden in the tray).
    void closed();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildRows(QWidget* central, QWebEngineProfile* profile);
    void connectRows();
    void connectTabs();
    void placeStudyPanel();
    void keepPanelPlace(const QPoint& place);
    static QCoro::Task<> loadHomePageSoon(QPointer<MainWindow> window);
    static QCoro::Task<> confirmClose(QPointer<MainWindow> window, bool quitAfter);
    bool mustAskBeforeClosing() const;
    void watchHomeLoad(const QString& homePage);
    QWidget* boxOwner();
    QCoro::Task<QMessageBox::StandardButton> ask(QMessageBox::Icon icon, LogText text,
        QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton, LogText yesText = {},
        QString detail = {});
    QCoro::Task<> goToAddress(bool setHome);
    void emitCurrentUserWanted(const QString& context);
    void minimiseToTray();
    void restoreFromTray();
    void exitProgram();
    void openHelp();
    void openMakerPage();

    const Settings& m_settings;
    const Clock& m_clock;
    LearnerStore& m_store;
    const QString m_dataDir;
    AddressRow* m_address = nullptr;
    ToolbarRow* m_toolbar = nullptr;
    TabHost* m_tabs = nullptr;
    StatusLine* m_status = nullptr;
    StudyPanel* m_panel = nullptr;
    QWidget* m_pages = nullptr;
    TrayIcon* m_tray = nullptr;
    QLabel* m_banner = nullptr;
    HelpWindow* m_help = nullptr;
    std::unique_ptr<PageBridge> m_page;
    MessageAnswerer m_answerer;
    std::function<bool()> m_trayAvailable = &QSystemTrayIcon::isSystemTrayAvailable;
    UrlOpener m_openUrl;
    bool m_unattended = false;
    bool m_shownOnce = false;
    std::function<bool()> m_isStudying;
    bool m_closeConfirmed = false;
    bool m_askingToClose = false;
    QString m_closeQuestion;
    bool m_endsProgram = true;
};
