#include "browser/TabView.h"

#include <QWebEnginePage>

TabView::TabView(QWidget* parent)
    : QWebEngineView(parent)
{
    // A page opened as a new window is handed its engine side only after the
    // view has it, and starts out hidden there when the widget is not on show.
    connect(this, &QWebEngineView::loadStarted, this, &TabView::reassertVisible);
}

void TabView::setKeptVisible(bool kept)
{
    m_kept = kept;
    // A view never shown (a tab opened behind another, a window in the tray)
    // has a hidden page until it is told otherwise.
    page()->setVisible(kept || isVisible());
}

void TabView::reassertVisible()
{
    if (m_kept)
        page()->setVisible(true);
}

void TabView::hideEvent(QHideEvent* event)
{
    // The engine's own handler tells the page it is hidden; kept, it is not told.
    if (m_kept)
        QWidget::hideEvent(event);
    else
        QWebEngineView::hideEvent(event);
}
