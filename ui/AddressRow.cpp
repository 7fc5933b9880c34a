#include "ui/AddressRow.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

bool isAnalysisChord(const QKeyEvent* key)
{
    const Qt::KeyboardModifiers chord = Qt::ControlModifier | Qt::AltModifier;
    return key->key() == Qt::Key_F && (key->modifiers() & chord) == chord;
}

} // namespace

AddressRow::AddressRow(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("pnl4"));
    setFixedHeight(31);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(4);

    auto* label = new QLabel(QStringLiteral("地址栏："), this);
    label->setObjectName(QStringLiteral("lbledit_url_label"));
    layout->addWidget(label);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("lbledit_url"));
    m_edit->installEventFilter(this);
    label->setBuddy(m_edit);
    layout->addWidget(m_edit, 1);

    connect(m_edit, &QLineEdit::returnPressed, this, &AddressRow::goRequested);
    connect(addButton(QStringLiteral("Btn_ref"), QStringLiteral("转到")), &QPushButton::clicked, this,
        &AddressRow::goRequested);
    connect(addButton(QStringLiteral("Btn_sethome"), QStringLiteral("设为软件主页")), &QPushButton::clicked,
        this, &AddressRow::setHomeRequested);
    connect(addButton(QStringLiteral("btn_min"), QStringLiteral("最小化到托盘")), &QPushButton::clicked, this,
        &AddressRow::minimiseRequested);
}

QString AddressRow::text() const
{
    return m_edit->text();
}

void AddressRow::setText(const QString& text)
{
    m_edit->setText(text);
}

QPushButton* AddressRow::addButton(const QString& name, const QString& caption)
{
    auto* button = new QPushButton(caption, this);
    button->setObjectName(name);
    button->setAutoDefault(false);
    layout()->addWidget(button);
    return button;
}

bool AddressRow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit && event->type() == QEvent::KeyPress
        && isAnalysisChord(static_cast<QKeyEvent*>(event))) {
        emit analysisToggleRequested();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}
