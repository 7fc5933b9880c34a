/*
 * Shows a main window built around a tab host and a page bridge, and turns an asynchronous page
 * load into a blocking call.
 */
#include "BrowserShell.h"

#include "browser/TabHost.h"

#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

BrowserShell::BrowserShell(const Clock& clock)
    : m_tabs(new TabHost(m_pub, &root))
{
    root.setCentralWidget(m_tabs);
    root.resize(1000, 700);
    root.show();
    m_bridge = std::make_unique<PageBridge>(*m_tabs, clock);
}

BrowserShell::~BrowserShell() = default;

StudyPanel& BrowserShell::studyPanel()
{
    throw std::logic_error("no study panel here");
}

QCoro::Task<QMessageBox::StandardButton> BrowserShell::message(
    QMessageBox::Icon, QString text, QMessageBox::StandardButtons, QMessageBox::StandardButton answer)
{
    messages << text;
    co_return answer;
}

bool BrowserShell::load(const QString& url)
{
    // The spy is made before navigating, so even an immediate finish is recorded.
    QSignalSpy finished(m_tabs, &TabHost::loadFinished);
    m_tabs->navigate(0, QUrl(url));
    // Gives up after 60 s in 100 ms steps, and a tab whose URL differs from the argument counts as
    // not loaded.
    for (int waited = 0; waited < 60000; waited += 100) {
        for (const auto& args : finished) {
            if (args.at(0).toInt() == 0 && m_tabs->url(0) == url)
                return args.at(1).toBool();
        }
        QTest::qWait(100);
    }
    return false;
}
