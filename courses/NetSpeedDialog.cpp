/*
 * Shows a warning before automatic study starts and stores the chosen page speed in NetworkWait.
 * The combo box is loaded from the stored speed whenever the dialog is shown or answered by
 * script, and takeChoice writes the selected position back and accepts. As reject() does nothing,
 * an interactive ask() goes on waiting until the button is pressed.
 */
#include "courses/NetSpeedDialog.h"

#include "core/NetworkWait.h"

#include <QComboBox>
#include <QCoro/QCoroSignal>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// One entry is one line of the box, since warningText joins them with line breaks. The macro only
// marks them for translation; tr() looks them up at run time.
const char* const warningLines[] = {
    QT_TRANSLATE_NOOP("NetSpeedDialog", "    软件即将进入自动换课学习模式，  软件会"),
    QT_TRANSLATE_NOOP("NetSpeedDialog", "自动操作，软件自动操作时软件下方的提示栏会"),
    QT_TRANSLATE_NOOP("NetSpeedDialog", "提示软件当前所做的动作，请不要再手工操作学"),
    QT_TRANSLATE_NOOP("NetSpeedDialog", "习网页。"),
    QT_TRANSLATE_NOOP("NetSpeedDialog", "    注意： "),
    QT_TRANSLATE_NOOP("NetSpeedDialog", "    您的电脑不能设为待机（睡眠）模式【待机"),
    QT_TRANSLATE_NOOP("NetSpeedDialog", "会断网导致挂机失败，笔记本电脑用电池时一般"),
    QT_TRANSLATE_NOOP("NetSpeedDialog", "会设待机模式。关显示屏没影响】。  "),
};

// The position is the stored speed value, 0 for the first entry to 4 for the last, so reordering
// the entries would change what a stored speed means.
const char* const speedItems[] = {
    QT_TRANSLATE_NOOP("NetSpeedDialog", "我平时学习时，网页显示速度   很快！"),
    QT_TRANSLATE_NOOP("NetSpeedDialog", "我平时学习时，网页显示速度   一般般了！"),
    QT_TRANSLATE_NOOP("NetSpeedDialog", "我平时学习时，网页显示速度   比较慢！"),
    QT_TRANSLATE_NOOP("NetSpeedDialog", "我平时学习时，网页显示速度   很慢！！"),
    QT_TRANSLATE_NOOP("NetSpeedDialog", "我平时学习时，网页显示速度   非常慢！！"),
};

QPlainTextEdit* warningText()
{
    auto* text = new QPlainTextEdit;
    text->setObjectName(QStringLiteral("Memo1"));
    text->setReadOnly(true);
    QStringList lines;
    for (const char* line : warningLines)
        lines << NetSpeedDialog::tr(line);
    text->setPlainText(lines.join(QLatin1Char('\n')));
    QFont f(QStringLiteral("楷体_GB2312"));
    f.setBold(true);
    text->setFont(f);
    text->setStyleSheet(QStringLiteral("color: blue;"));
    return text;
}

} // namespace

NetSpeedDialog::NetSpeedDialog(NetworkWait& waits, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_waits(waits)
    , m_speed(new QComboBox)
{
    setObjectName(QStringLiteral("Tfrm_TSForm"));
    setWindowTitle(tr("重要提示："));
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(16);
    setFont(f);

    m_speed->setObjectName(QStringLiteral("cbb_NetST"));
    for (const char* item : speedItems)
        m_speed->addItem(tr(item));
    auto* group = new QGroupBox(tr("网速设置："));
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(new QLabel(tr("软件自动操作时要等网页显示，软件等网页显示时")));
    groupLayout->addWidget(new QLabel(tr("要暂停，根据您的网速及学习网站网速，请您选择：")));
    groupLayout->addWidget(m_speed);

    auto* note = new QLabel(tr("另注意：部分课学习进度不能增加的，删除这种课。"));
    note->setStyleSheet(QStringLiteral("color: blue;"));
    auto* ok = new QPushButton(tr("我知道了，点击这里软件进入自动换课模式学习"));
    ok->setObjectName(QStringLiteral("btn_OK"));
    ok->setStyleSheet(QStringLiteral("color: red;"));
    connect(ok, &QPushButton::clicked, this, &NetSpeedDialog::takeChoice);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(warningText());
    layout->addWidget(group);
    layout->addWidget(note);
    layout->addWidget(ok);
    // 384 by 390, unless this desktop's fonts need more: then no line is cut.
    setFixedSize(QSize(384, 390).expandedTo(sizeHint()));
}

QCoro::Task<> NetSpeedDialog::ask(DialogAnswers answers)
{
    if (answers.scripted) {
        // Loading the stored speed first means that an unset netSpeed writes the same value back;
        // a netSpeed of 3 selects the fourth entry.
        showCurrentChoice();
        if (answers.netSpeed)
            m_speed->setCurrentIndex(*answers.netSpeed);
        takeChoice();
        co_return;
    }
    open();
    // The result is not needed: takeChoice has stored the speed before accept() emits finished.
    co_await qCoro(this, &QDialog::finished);
}

// QDialog also sends close requests here, and ignores them while the dialog stays visible.
void NetSpeedDialog::reject()
{
    // Without a close box, Esc must not close it either: only btn_OK does.
}

void NetSpeedDialog::showEvent(QShowEvent* event)
{
    // The stored speed may have changed since the dialog was built or last shown.
    showCurrentChoice();
    QDialog::showEvent(event);
}

void NetSpeedDialog::showCurrentChoice()
{
    m_speed->setCurrentIndex(m_waits.speed());
}

void NetSpeedDialog::takeChoice()
{
    // currentIndex() is -1 when nothing is selected, which is stored as 0.
    m_waits.setSpeed(std::max(0, m_speed->currentIndex()));
    accept();
}
