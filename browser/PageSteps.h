#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

class PageBridge;
class TabHost;

// How one step towards a page of tab 0 went.
enum class PageStep {
    Done,
    NotAnAddress, // --open: the text is no address
    NoSuchLink, // --click: tab 0 has no link with that text
    LinkGone, // --click: the link went away before it was clicked
    TimedOut, // the page did not load within the page wait
    LoadFailed, // the page failed to load
};

// The steps by which a script reaches a page in tab 0, as a user would:
// load an address (--open), click a link by its text (--click). Shared by
// the scripted start and the portal check, so that both walk the same way.
class PageSteps {
public:
    // A path given to open() is taken on `portalHost`.
    PageSteps(TabHost& tabs, PageBridge& page, QString portalHost);

    QUrl addressToOpen(const QString& address) const;
    // Loads `address` in tab 0 and waits for it.
    QCoro::Task<PageStep> open(QString address);
    // Clicks the first link of tab 0 whose trimmed text is `text` and waits for the page.
    QCoro::Task<PageStep> click(QString text);

private:
    TabHost& m_tabs;
    PageBridge& m_page;
    const QString m_portalHost;
};
