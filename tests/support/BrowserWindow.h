#pragma once

#include "browser/PageBridge.h"
#include "browser/TabHost.h"

#include <QMainWindow>

#include <memory>

class Clock;

// A main window with the real tabs and page bridge and nothing else of the
// program's window: what the page dialogs, the page dump and the page
// tests need.
class BrowserWindow {
public:
    explicit BrowserWindow(const Clock& clock);
    ~BrowserWindow();

    QMainWindow root;

    TabHost& tabs() { return *m_tabs; }
    PageBridge& page() { return *m_bridge; }

    // Loads `url` into tab 0; true when the load finished without an error.
    bool load(const QString& url);
    // Waits for tab 0's load under way, if any, to end; true when it ended without an error.
    // A page whose address has changed may still be loading, and its end would end a later load's wait.
    bool settled();

private:
    const Clock& m_clock;
    TabHost* m_tabs;
    std::unique_ptr<PageBridge> m_bridge;
};
