#include "browser/PageSteps.h"

#include "browser/PageBridge.h"
#include "browser/TabHost.h"

namespace {

PageStep loaded(PageLoad load)
{
    switch (load) {
    case PageLoad::Loaded:
    case PageLoad::Released:
        return PageStep::Done;
    case PageLoad::TimedOut:
        return PageStep::TimedOut;
    case PageLoad::Failed:
        return PageStep::LoadFailed;
    }
    return PageStep::LoadFailed;
}

} // namespace

PageSteps::PageSteps(TabHost& tabs, PageBridge& page, QString portalHost)
    : m_tabs(tabs)
    , m_page(page)
    , m_portalHost(std::move(portalHost))
{
}

QUrl PageSteps::addressToOpen(const QString& address) const
{
    if (address.startsWith(QLatin1Char('/')))
        return QUrl(QStringLiteral("http://") + m_portalHost + address);
    return QUrl::fromUserInput(address);
}

QCoro::Task<PageStep> PageSteps::open(QString address)
{
    const QUrl url = addressToOpen(address);
    if (!url.isValid())
        co_return PageStep::NotAnAddress;
    m_tabs.setCurrentIndex(0);
    const PageLoad load = co_await m_tabs.load(0, url);
    co_return loaded(load);
}

QCoro::Task<PageStep> PageSteps::click(QString text)
{
    // The page the login led to may still be arriving at small time scales.
    co_await m_tabs.settle(0);
    const auto links = co_await m_page.links(0);
    int index = -1;
    for (int i = 0; links && i < links->size() && index < 0; ++i) {
        if (links->at(i).text.trimmed() == text)
            index = i;
    }
    if (index < 0)
        co_return PageStep::NoSuchLink;
    const std::unique_ptr<LoadWatch> watch = m_tabs.watchLoad(0);
    const FramePath topDocument;
    const bool clicked = co_await m_page.clickLink(0, topDocument, index);
    if (!clicked)
        co_return PageStep::LinkGone;
    const PageLoad load = co_await watch->finished();
    co_return loaded(load);
}
