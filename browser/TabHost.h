#pragma once

#include <QTabWidget>
#include <QUrl>

class QPushButton;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;
class WebPage;
struct PubData;

// The tab widget `pgc1`. Tab 0 (the course list) lives for the whole run and
// is never closed; every new-window request lands in tab 1, replacing any
// earlier tab 1. Automation asks for tabs by index afresh after every wait.
class TabHost : public QTabWidget {
    Q_OBJECT
public:
    TabHost(PubData& pub, QWidget* parent = nullptr);

    QWebEngineView* view(int index) const;   // nullptr when there is no such tab
    WebPage* page(int index) const;

    QString url(int index) const;            // the tab's current address; empty without tab
    void navigate(int index, const QUrl& url);
    void stop(int index);
    void reload(int index);

    void closexxClick();                     // closes tab 1; status bar untouched
    void pgc1Close();                        // closes the active tab unless it is tab 0; resets the status bar

    // The page that a new-window request of any tab loads into: a fresh tab 1
    // (replacing an existing one), made active. Called by WebPage::createWindow.
    WebPage* openSecondTab();
    // Index of the tab showing `page`, or -1.
    int indexOfPage(const QWebEnginePage* page) const;
    QWebEngineProfile* profile() const { return m_profile; }

signals:
    // Any tab finished a load (frames included in what the page reports).
    void loadFinished(int index, bool ok);
    void secondTabChanged(bool present);
    // pgc1Close closed a tab: the window puts the status bar back to normal.
    void statusResetRequested();
    // The address the address bar shows (the active tab's).
    void activeUrlChanged(const QString& url);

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

    PubData& m_pub;
    QWebEngineProfile* m_profile;
    QPushButton* m_closexx;
};
