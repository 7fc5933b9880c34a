/*
 * Wraps one web view in a top-level window and loads a page only when the view is not already on
 * it.
 */
#include "ui/HelpWindow.h"

#include <QVBoxLayout>
#include <QWebEngineView>

HelpWindow::HelpWindow(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("helpWindow"));
    setWindowTitle(tr("使用教程"));
    resize(900, 700);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new QWebEngineView(this);
    m_view->setObjectName(QStringLiteral("helpView"));
    layout->addWidget(m_view);
}

void HelpWindow::showPage(const QUrl& page)
{
    // Asking again for the page already open keeps the reader's place in it.
    if (m_view->url() != page)
        m_view->load(page);
    show();
    raise();
    activateWindow();
}

QUrl HelpWindow::page() const
{
    return m_view->url();
}
