#pragma once

#include <QTabWidget>
#include <QUrl>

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

signals:
    // Any tab finished a load (frames included in what the page reports).
    void loadFinished(int index, bool ok);
    void secondTabChanged(bool present);
};
