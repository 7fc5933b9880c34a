#include "browser/PageDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

PageDialog::PageDialog(QWidget* owner, const QString& text)
    : QDialog(owner)
    , m_buttonParent(this)
{
    setWindowTitle(QStringLiteral("来自网页的消息"));
    auto* column = new QVBoxLayout(this);
    auto* label = new QLabel(text, this);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    column->addWidget(label);
    m_buttonRow = new QHBoxLayout;
    m_buttonRow->addStretch();
    column->addLayout(m_buttonRow);
}

QPushButton* PageDialog::addButton(const QString& text, int result)
{
    auto* button = new QPushButton(text, m_buttonParent);
    button->setObjectName(ButtonClass);
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
    if (m_buttonParent == this)
        m_buttonRow->addWidget(button);
    else
        m_buttonParent->layout()->addWidget(button);
    return button;
}

QLineEdit* PageDialog::addLineEdit(const QString& value)
{
    auto* edit = new QLineEdit(value, this);
    static_cast<QVBoxLayout*>(layout())->insertWidget(1, edit);
    return edit;
}

QWidget* PageDialog::addDirectUi()
{
    auto* container = new QWidget(this);
    container->setObjectName(DirectUiClass);
    new QHBoxLayout(container);
    m_buttonRow->addWidget(container);
    m_buttonParent = container;
    return container;
}
