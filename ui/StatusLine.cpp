#include "ui/StatusLine.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTextDocument>

StatusLine::StatusLine(QWidget* parent)
    : QStatusBar(parent)
{
    setObjectName(QStringLiteral("StatusBar1"));
    setFixedHeight(27);
    setSizeGripEnabled(false);
    setAutoFillBackground(true);

    m_hint = new QLabel(tr("提示："), this);
    m_hint->setObjectName(QStringLiteral("StatusBar1_panel0"));
    m_hint->setFixedWidth(50);
    m_hint->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    addWidget(m_hint);

    // Panel texts come from pages (course names, user names): never rich text.
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("StatusBar1_panel1"));
    m_message->setTextFormat(Qt::PlainText);
    // The bar's whole width is the message's: a long failure reason must be read
    // where it is shown. Its text never widens the window.
    m_message->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_message->setMinimumWidth(50);
    m_message->installEventFilter(this);
    addWidget(m_message, 1);
    setFailed(false);
}

void StatusLine::setText(const QString& text)
{
    m_text = text;
    showText();
}

void StatusLine::showText()
{
    // Before the bar is laid out its width means nothing: the text waits whole.
    if (!m_message->isVisible()) {
        m_message->setText(m_text);
        m_message->setToolTip(QString());
        return;
    }
    // What does not fit the bar is elided, and then readable whole in the tooltip.
    const int room = m_message->contentsRect().width() - 2 * m_message->margin();
    const QString shown = m_message->fontMetrics().elidedText(m_text, Qt::ElideRight, room);
    m_message->setText(shown);
    // A tooltip that looks like markup is rendered as markup: page texts must stay text.
    const QString tip = Qt::mightBeRichText(m_text) ? Qt::convertFromPlainText(m_text) : m_text;
    m_message->setToolTip(shown == m_text ? QString() : tip);
}

bool StatusLine::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_message && event->type() == QEvent::Resize)
        showText();
    return QStatusBar::eventFilter(watched, event);
}

void StatusLine::changeEvent(QEvent* event)
{
    QStatusBar::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        showText();
}

void StatusLine::setFailed(bool failed)
{
    m_failed = failed;
    QPalette palette = this->palette();
    palette.setColor(
        QPalette::Window, failed ? QColor(Qt::red) : QApplication::palette().color(QPalette::Button));
    setPalette(palette);
}
