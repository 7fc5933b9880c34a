/*
 * Lays out the address bar with its label and three buttons, and turns clicks and keys into
 * signals without opening a page itself. The signals carry no address, so a receiver reads it with
 * text(). Enter in the bar and the first button raise the same signal, while an event filter on
 * the bar picks out one further key chord.
 */
#include "ui/AddressRow.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>

namespace {

// Compares only Ctrl and Alt, so Ctrl+Alt+Shift+F matches too, while Ctrl+F alone does not.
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

    auto* label = new QLabel(tr("地址栏："), this);
    label->setObjectName(QStringLiteral("lbledit_url_label"));
    layout->addWidget(label);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("lbledit_url"));
    // A filter on the bar, rather than a shortcut, limits the chord to the time the bar has the
    // focus.
    m_edit->installEventFilter(this);
    label->setBuddy(m_edit);
    layout->addWidget(m_edit, 1);

    connect(m_edit, &QLineEdit::returnPressed, this, &AddressRow::goRequested);
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), this), &QShortcut::activated, this,
        &AddressRow::focusAddress);
    m_edit->setToolTip(tr("输入网址后按回车键转到（Ctrl+L 进入地址栏）"));
    auto* go = addButton(QStringLiteral("Btn_ref"), tr("转到"), tr("在当前网页标签中打开地址栏的网址"),
        QKeySequence(Qt::ALT | Qt::Key_G));
    // Enter on the focused button goes as a click does; outside dialogs only auto-default buttons take it.
    go->setAutoDefault(true);
    connect(go, &QPushButton::clicked, this, &AddressRow::goRequested);
    connect(addButton(QStringLiteral("Btn_sethome"), tr("设为软件主页"),
                tr("打开地址栏的网址，并在启动时打开它"), QKeySequence(Qt::ALT | Qt::Key_H)),
        &QPushButton::clicked, this, &AddressRow::setHomeRequested);
    connect(addButton(QStringLiteral("btn_min"), tr("最小化到托盘"), tr("隐藏窗口，软件在托盘中继续工作"),
                QKeySequence(Qt::ALT | Qt::Key_M)),
        &QPushButton::clicked, this, &AddressRow::minimiseRequested);
}

QString AddressRow::text() const
{
    return m_edit->text();
}

void AddressRow::focusAddress()
{
    m_edit->setFocus(Qt::ShortcutFocusReason);
    // With everything selected, typing replaces the old address.
    m_edit->selectAll();
}

void AddressRow::setText(const QString& text)
{
    m_edit->setText(text);
}

// Appends to the row's layout, so the layout must exist already and the order of calls is the
// order from left to right. The key is added to the tooltip in brackets after the hint.
QPushButton* AddressRow::addButton(
    const QString& name, const QString& caption, const QString& hint, const QKeySequence& key)
{
    auto* button = new QPushButton(caption, this);
    button->setObjectName(name);
    button->setShortcut(key);
    button->setToolTip(QStringLiteral("%1（%2）").arg(hint, key.toString(QKeySequence::NativeText)));
    button->setAutoDefault(false);
    layout()->addWidget(button);
    return button;
}

bool AddressRow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit && event->type() == QEvent::KeyPress
        && isAnalysisChord(static_cast<QKeyEvent*>(event))) {
        // Returning true consumes the key press, so the line edit does not handle it as well.
        emit analysisToggleRequested();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}
