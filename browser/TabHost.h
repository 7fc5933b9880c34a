#pragma once

#include "core/CertificateTrust.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QTabWidget>
#include <QUrl>

#include <memory>
#include <optional>

class Clock;
class LoadWatch;
class QPushButton;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;
class WebPage;

// How a wait for a page ended.
enum class PageLoad {
    Loaded,
    Failed, // the load ended in an error page, or its tab closed
    TimedOut, // nothing finished within the bound
    Released, // the user dismissed the wait (the login panel's close): go on as if loaded
};

// The tab widget `pgc1`. Tab 0 (the course list) lives for the whole run and
// is never closed; every new-window request lands in tab 1, replacing any
// earlier tab 1. Automation asks for tabs by index afresh after every wait.
class TabHost : public QTabWidget {
    Q_OBJECT
public:
    // Nominal bound of a page wait: a portal that has not answered by then is
    // treated as a network failure instead of holding the operation forever.
    static constexpr int kLoadBoundMs = 60000;
    // Nominal bound for a page still arriving after a fixed wait has passed.
    static constexpr int kLateLoadBoundMs = 30000;
    // Nominal bound for a stopped load to report its end.
    static constexpr int kStopBoundMs = 5000;

    // Without a profile the tabs use the engine's default one.
    explicit TabHost(const Clock& clock, QWidget* parent = nullptr, QWebEngineProfile* profile = nullptr);
    ~TabHost() override;

    QWebEngineView* view(int index) const; // nullptr when there is no such tab
    WebPage* page(int index) const;

    QString url(int index) const; // the tab's current address; empty without tab
    void navigate(int index, const QUrl& url);
    void stop(int index);
    void reload(int index);

    // Sends the tab to `url` and resumes when its load finishes or the bound passes.
    QCoro::Task<PageLoad> load(int index, QUrl url, int boundMs = kLoadBoundMs);
    // Resumes at once when the tab is not loading, else when its load finishes.
    QCoro::Task<PageLoad> settle(int index, int boundMs = kLoadBoundMs);
    // For a load that something in the page starts (a clicked link): watch
    // first, act, then await the watch. A new tab 1 that the action opens
    // counts as the watched tab.
    std::unique_ptr<LoadWatch> watchLoad(int index);
    // Ends every pending page wait at once with PageLoad::Released.
    void releaseLoadWaits();

    void closeSecondTab(); // closes tab 1; status bar untouched
    void closeActiveTab(); // closes the active tab unless it is tab 0; resets the status bar

    // The page that a new-window request of any tab loads into: a fresh tab 1
    // (replacing an existing one), made active. Called by WebPage::createWindow.
    WebPage* replaceSecondTab();
    // Index of the tab showing `page`, or -1.
    int indexOfPage(const QWebEnginePage* page) const;
    QWebEngineProfile* profile() const { return m_profile; }
    // Silences every tab's sound, now and in tabs opened later; the pages'
    // media still play.
    void setAudioMuted(bool muted);
    // Certificates the user trusts although the engine refuses them; pages
    // of every tab ask it at their next load.
    void setCertificateTrust(const CertificateTrust& trust) { m_certificateTrust = trust; }
    const CertificateTrust& certificateTrust() const { return m_certificateTrust; }
    // While a study mode runs every page, of the tabs there and of those
    // opened later, counts as visible (see TabView).
    void setKeptVisible(bool kept);
    bool keptVisible() const { return m_keptVisible; }

signals:
    // Any tab finished a load (frames included in what the page reports).
    void loadFinished(int index, bool ok);
    void secondTabChanged(bool present);
    // closeActiveTab closed a tab: the window puts the status bar back to normal.
    void statusResetRequested();
    // The address the address bar shows (the active tab's).
    void activeUrlChanged(const QString& url);
    void loadWaitsReleased();
    // A page of these tabs has no call or dialog pending any more.
    void pageCallsSettled();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWebEngineView* addTab(const QUrl& url);
    void removeSecondTab();
    void retire(QWebEngineView* view);
    void onLoadFinished(QWebEngineView* view, bool ok);
    void onTitleChanged(QWebEngineView* view, const QString& title);
    void onUrlChanged(QWebEngineView* view);
    void emitActiveUrl();
    void placeCloseButton();

    const Clock& m_clock;
    QWebEngineProfile* m_profile;
    QPushButton* m_closeSecond;
    bool m_audioMuted = false;
    CertificateTrust m_certificateTrust;
    bool m_keptVisible = false;
};

// One awaited page load of a tab (see TabHost::watchLoad).
class LoadWatch : public QObject {
    Q_OBJECT
public:
    LoadWatch(TabHost& tabs, int index, const Clock& clock);

    // The first finished load of the watched tab since the watch began (at
    // once when one has finished already), or TimedOut after the bound.
    QCoro::Task<PageLoad> finished(int boundMs = TabHost::kLoadBoundMs);
    // For a load the caller is about to begin: the end of a load already under
    // way may still arrive after the new one was asked for, and must not count.
    void countFromNextStart();

signals:
    void ended();

private:
    void end(PageLoad result);

    const Clock& m_clock;
    QPointer<QWebEngineView> m_view;
    QPointer<QWebEngineView> m_opened;
    std::optional<PageLoad> m_result;
    bool m_started = true;
};
