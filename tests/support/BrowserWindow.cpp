#include "support/BrowserWindow.h"

#include "core/Clock.h"

#include <QCoro/QCoroTask>

BrowserWindow::BrowserWindow(const Clock& clock)
    : m_clock(clock)
    , m_tabs(nullptr)
{
    m_tabs = new TabHost(clock, &root);
    root.setCentralWidget(m_tabs);
    root.resize(1000, 700);
    root.show();
    m_bridge = std::make_unique<PageBridge>(*m_tabs, clock);
}

BrowserWindow::~BrowserWindow() = default;

bool BrowserWindow::load(const QString& url)
{
    // A minute of real time, whatever the scale: fixture pages come fast, but the machine may be busy.
    const int bound = int(60000 / m_clock.timeScale());
    return QCoro::waitFor(m_tabs->load(0, QUrl(url), bound)) == PageLoad::Loaded;
}

bool BrowserWindow::settled()
{
    const int bound = int(60000 / m_clock.timeScale());
    return QCoro::waitFor(m_tabs->settle(0, bound)) == PageLoad::Loaded;
}
