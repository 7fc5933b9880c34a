#include "browser/TabHost.h"

#include "app/PubData.h"
#include "browser/TextHelpers.h"
#include "browser/WebPage.h"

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
} // namespace

TabHost::TabHost(PubData& pub, QWidget* parent)
    : QTabWidget(parent), m_pub(pub), m_profile(QWebEngineProfile::defaultProfile()),
      m_closexx(new QPushButton(QStringLiteral("X"), this))
{
    setObjectName(QStringLiteral("pgc1"));
    tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { width: %1px; }").arg(kTabWidth));
    tabBar()->installEventFilter(this);
    connect(this, &QTabWidget::currentChanged, this, &TabHost::emitActiveUrl);

    m_closexx->setObjectName(QStringLiteral("closexx"));
    m_closexx->setToolTip(QStringLiteral("关闭第二页面"));
    m_closexx->setFixedSize(19, 18);
    connect(m_closexx, &QPushButton::clicked, this, &TabHost::closexxClick);
    placeCloseButton();
    m_closexx->hide();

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

void TabHost::closexxClick()
{
    if (count() < 2)
        return;
    removeSecondTab();
    setCurrentIndex(0);
    emitActiveUrl();
}

void TabHost::pgc1Close()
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

WebPage* TabHost::openSecondTab()
{
    // Replacing tab 1 goes through pgc1Close, as the user's own close would.
    if (count() >= 2) {
        setCurrentIndex(1);
        pgc1Close();
        setCurrentIndex(0);
    }
    QWebEngineView* v = addTab(QUrl());
    setCurrentIndex(indexOf(v));
    m_closexx->show();
    m_closexx->raise();
    emit secondTabChanged(true);
    return qobject_cast<WebPage*>(v->page());
}

QWebEngineView* TabHost::addTab(const QUrl& url)
{
    auto* v = new QWebEngineView(this);
    v->setPage(new WebPage(m_profile, *this, v));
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
    m_closexx->hide();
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
    QTimer::singleShot(kRetireLimitMs, v, &QObject::deleteLater);
}

void TabHost::onLoadFinished(QWebEngineView* v, bool ok)
{
    const int index = indexOf(v);
    if (index < 0)
        return;
    // As the user sees it: the active tab's caption, address and load state.
    QWebEngineView* active = view(currentIndex());
    if (active && (active == v || !active->page()->isLoading())) {
        setTabText(currentIndex(), dealTitle(active->title()));
        emitActiveUrl();
        m_pub.pageLoaded = true;
    }
    emit loadFinished(index, ok);
}

void TabHost::onTitleChanged(QWebEngineView* v, const QString& title)
{
    const int index = indexOf(v);
    if (index >= 0)
        setTabText(index, dealTitle(title));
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
    m_closexx->move(2 * kTabWidth - 20, 0);
}

bool TabHost::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tabBar() && event->type() == QEvent::MouseButtonDblClick) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && count() >= 2
            && tabBar()->tabAt(mouse->position().toPoint()) > 0) {
            closexxClick();
            return true;
        }
    }
    return QTabWidget::eventFilter(watched, event);
}
