#include "browser/TabHost.h"

#include "browser/TabView.h"
#include "browser/WebPage.h"
#include "core/Clock.h"
#include "core/TextHelpers.h"

#include <QCoro/QCoroSignal>

#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace {
constexpr int kTabWidth = 240;
// Longest wait for the answers of a replaced tab before it goes anyway.
constexpr int kRetireLimitMs = 30000;
// Real time a page load is given at least, whatever the time scale.
constexpr int kRealLoadFloorMs = 15000;
} // namespace

TabHost::TabHost(const Clock& clock, QWidget* parent, QWebEngineProfile* profile)
    : QTabWidget(parent)
    , m_clock(clock)
    , m_profile(profile ? profile : QWebEngineProfile::defaultProfile())
    , m_closeSecond(new QPushButton(QStringLiteral("X"), this))
{
    setObjectName(QStringLiteral("pgc1"));
    // The portal's pages are Chinese whatever the desktop's language is.
    m_profile->setHttpAcceptLanguage(QStringLiteral("zh-CN,zh;q=0.9"));
    tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { width: %1px; }").arg(kTabWidth));
    tabBar()->installEventFilter(this);
    connect(this, &QTabWidget::currentChanged, this, &TabHost::emitActiveUrl);

    m_closeSecond->setObjectName(QStringLiteral("closexx"));
    m_closeSecond->setToolTip(tr("关闭第二页面"));
    m_closeSecond->setFixedSize(19, 18);
    connect(m_closeSecond, &QPushButton::clicked, this, &TabHost::closeSecondTab);
    placeCloseButton();
    m_closeSecond->hide();

    addTab(QUrl(QStringLiteral("about:blank")));
}

QWebEngineView* TabHost::view(int index) const
{
    return qobject_cast<QWebEngineView*>(widget(index));
}

WebPage* TabHost::page(int index) const
{
    QWebEngineView* v = view(index);
    return v ? qobject_cast<WebPage*>(v->page()) : nullptr;
}

int TabHost::indexOfPage(const QWebEnginePage* page) const
{
    for (int i = 0; i < count(); ++i)
        if (view(i) && view(i)->page() == page)
            return i;
    return -1;
}

QString TabHost::url(int index) const
{
    QWebEngineView* v = view(index);
    return v ? v->url().toString() : QString();
}

void TabHost::navigate(int index, const QUrl& url)
{
    if (QWebEngineView* v = view(index))
        v->load(url);
}

void TabHost::stop(int index)
{
    if (QWebEngineView* v = view(index))
        v->stop();
}

void TabHost::reload(int index)
{
    if (QWebEngineView* v = view(index))
        v->reload();
}

TabHost::~TabHost() = default;

QCoro::Task<PageLoad> TabHost::load(int index, QUrl url, int boundMs)
{
    if (!view(index))
        co_return PageLoad::Failed;
    // A load still under way ends first: its end could come after the new
    // load was asked for and pass for the new load's end.
    if (view(index)->page()->isLoading()) {
        const std::unique_ptr<LoadWatch> stopped = watchLoad(index);
        stop(index);
        co_await stopped->finished(kStopBoundMs);
        if (!view(index))
            co_return PageLoad::Failed;
    }
    const std::unique_ptr<LoadWatch> watch = watchLoad(index);
    watch->countFromNextStart();
    navigate(index, url);
    co_return co_await watch->finished(boundMs);
}

QCoro::Task<PageLoad> TabHost::settle(int index, int boundMs)
{
    QWebEngineView* v = view(index);
    if (!v || !v->page()->isLoading())
        co_return PageLoad::Loaded;
    const std::unique_ptr<LoadWatch> watch = watchLoad(index);
    co_return co_await watch->finished(boundMs);
}

std::unique_ptr<LoadWatch> TabHost::watchLoad(int index)
{
    return std::make_unique<LoadWatch>(*this, index, m_clock);
}

void TabHost::releaseLoadWaits()
{
    emit loadWaitsReleased();
}

void TabHost::closeSecondTab()
{
    if (count() < 2)
        return;
    removeSecondTab();
    setCurrentIndex(0);
    emitActiveUrl();
}

void TabHost::closeActiveTab()
{
    if (count() < 2)
        return;
    const int index = currentIndex();
    if (index > 0) {
        removeSecondTab();
        setCurrentIndex(index - 1);
        emit statusResetRequested();
    }
    emitActiveUrl();
}

void TabHost::setKeptVisible(bool kept)
{
    m_keptVisible = kept;
    for (int i = 0; i < count(); ++i)
        if (auto* v = qobject_cast<TabView*>(widget(i)))
            v->setKeptVisible(kept);
}

void TabHost::setAudioMuted(bool muted)
{
    m_audioMuted = muted;
    for (int i = 0; i < count(); ++i)
        if (QWebEngineView* v = view(i))
            v->page()->setAudioMuted(muted);
}

WebPage* TabHost::replaceSecondTab()
{
    // Replacing tab 1 goes through closeActiveTab, as the user's own close would.
    if (count() >= 2) {
        setCurrentIndex(1);
        closeActiveTab();
        setCurrentIndex(0);
    }
    QWebEngineView* v = addTab(QUrl());
    setCurrentIndex(indexOf(v));
    m_closeSecond->show();
    m_closeSecond->raise();
    emit secondTabChanged(true);
    return qobject_cast<WebPage*>(v->page());
}

QWebEngineView* TabHost::addTab(const QUrl& url)
{
    auto* v = new TabView(this);
    auto* page = new WebPage(m_profile, *this, v);
    v->setPage(page);
    page->setAudioMuted(m_audioMuted);
    connect(page, &WebPage::callsSettled, this, &TabHost::pageCallsSettled);
    v->setKeptVisible(m_keptVisible);
    connect(v, &QWebEngineView::loadFinished, this, [this, v](bool ok) { onLoadFinished(v, ok); });
    connect(v, &QWebEngineView::titleChanged, this, [this, v](const QString& t) { onTitleChanged(v, t); });
    connect(v, &QWebEngineView::urlChanged, this, [this, v] { onUrlChanged(v); });
    QTabWidget::addTab(v, QString());
    if (!url.isEmpty())
        v->load(url);
    return v;
}

void TabHost::removeSecondTab()
{
    QWebEngineView* second = view(1);
    if (!second)
        return;
    removeTab(1);
    retire(second);
    m_closeSecond->hide();
    emit secondTabChanged(false);
}

void TabHost::retire(QWebEngineView* v)
{
    // Deferred in any case: the closing page may be the one whose callback got us here.
    auto* p = qobject_cast<WebPage*>(v->page());
    if (!p || p->pendingCalls() == 0) {
        v->deleteLater();
        return;
    }
    v->hide();
    connect(p, &WebPage::callsSettled, v, &QObject::deleteLater);
    // Nobody answers the dialogs of a page that is no longer shown.
    p->dismissDialogs();
    // An unanswered page call may be let go; a dialog still on the stack (a
    // deeper nested loop holds it) may not.
    QTimer::singleShot(kRetireLimitMs, v, [v, p] {
        if (p->openDialogs() == 0)
            v->deleteLater();
    });
}

void TabHost::onLoadFinished(QWebEngineView* v, bool ok)
{
    const int index = indexOf(v);
    if (index < 0)
        return;
    // As the user sees it: the active tab's caption, address and load state.
    QWebEngineView* active = view(currentIndex());
    if (active && (active == v || !active->page()->isLoading())) {
        setTabText(currentIndex(), tabCaption(active->title()));
        emitActiveUrl();
    }
    emit loadFinished(index, ok);
}

void TabHost::onTitleChanged(QWebEngineView* v, const QString& title)
{
    const int index = indexOf(v);
    if (index >= 0)
        setTabText(index, tabCaption(title));
}

void TabHost::onUrlChanged(QWebEngineView* v)
{
    if (indexOf(v) == currentIndex())
        emitActiveUrl();
}

void TabHost::emitActiveUrl()
{
    if (QWebEngineView* v = view(currentIndex()))
        emit activeUrlChanged(v->url().toString());
}

void TabHost::placeCloseButton()
{
    // Inside the right end of the second tab's header.
    m_closeSecond->move(2 * kTabWidth - 20, 0);
}

bool TabHost::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tabBar() && event->type() == QEvent::MouseButtonDblClick) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && count() >= 2
            && tabBar()->tabAt(mouse->position().toPoint()) > 0) {
            closeSecondTab();
            return true;
        }
    }
    return QTabWidget::eventFilter(watched, event);
}

LoadWatch::LoadWatch(TabHost& tabs, int index, const Clock& clock)
    : m_clock(clock)
    , m_view(tabs.view(index))
{
    connect(&tabs, &TabHost::loadFinished, this, [this, &tabs](int finished, bool ok) {
        QWebEngineView* v = tabs.view(finished);
        if (v && ((v == m_view && m_started) || v == m_opened))
            end(ok ? PageLoad::Loaded : PageLoad::Failed);
    });
    connect(&tabs, &TabHost::secondTabChanged, this, [this, &tabs](bool present) {
        if (present)
            m_opened = tabs.view(1);
    });
    connect(&tabs, &TabHost::loadWaitsReleased, this, [this] { end(PageLoad::Released); });
    if (m_view) {
        // A replaced tab 1 goes after its successor came: the successor is watched then.
        connect(m_view, &QObject::destroyed, this, [this] {
            if (!m_opened)
                end(PageLoad::Failed);
        });
    } else {
        m_result = PageLoad::Failed;
    }
}

void LoadWatch::countFromNextStart()
{
    if (!m_view)
        return;
    m_started = false;
    connect(m_view, &QWebEngineView::loadStarted, this, [this] { m_started = true; });
}

QCoro::Task<PageLoad> LoadWatch::finished(int boundMs)
{
    if (!m_result) {
        // A bound guards against a hang; scaled down for a short test run it
        // must still leave a busy machine the real time a page needs.
        const int realBoundMs = std::max(m_clock.scaled(boundMs), std::min(boundMs, kRealLoadFloorMs));
        const auto ended = co_await qCoro(this, &LoadWatch::ended, std::chrono::milliseconds(realBoundMs));
        if (!ended)
            co_return PageLoad::TimedOut;
    }
    co_return *m_result;
}

void LoadWatch::end(PageLoad result)
{
    if (m_result)
        return;
    m_result = result;
    emit ended();
}
