#include "ui/StatusLine.h"

#include <QApplication>
#include <QLabel>

StatusLine::StatusLine(QWidget* parent)
    : QStatusBar(parent)
{
    setObjectName(QStringLiteral("StatusBar1"));
    setFixedHeight(27);
    setSizeGripEnabled(false);
    setAutoFillBackground(true);

    m_hint = new QLabel(QStringLiteral("提示："), this);
    m_hint->setObjectName(QStringLiteral("StatusBar1_panel0"));
    m_hint->setFixedWidth(50);
    m_hint->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    addWidget(m_hint);

    // Panel texts come from pages (course names, user names): never rich text.
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("StatusBar1_panel1"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setFixedWidth(500);
    addWidget(m_message);
    setFailed(false);
}

void StatusLine::setText(const QString& text)
{
    m_message->setText(text);
}

QString StatusLine::text() const
{
    return m_message->text();
}

void StatusLine::setFailed(bool failed)
{
    m_failed = failed;
    QPalette palette = this->palette();
    palette.setColor(
        QPalette::Window, failed ? QColor(Qt::red) : QApplication::palette().color(QPalette::Button));
    setPalette(palette);
}
