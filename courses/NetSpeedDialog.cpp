#include "courses/NetSpeedDialog.h"

#include "core/NetworkWait.h"

#include <QCoro/QCoroSignal>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const char* const warningLines[] = {
    "    软件即将进入自动换课学习模式，  软件会",
    "自动操作，软件自动操作时软件下方的提示栏会",
    "提示软件当前所做的动作，请不要再手工操作学",
    "习网页。",
    "    注意： ",
    "    您的电脑不能设为待机（睡眠）模式【待机",
    "会断网导致挂机失败，笔记本电脑用电池时一般",
    "会设待机模式。关显示屏没影响】。  ",
};

const char* const speedItems[] = {
    "我平时学习时，网页显示速度   很快！",
    "我平时学习时，网页显示速度   一般般了！",
    "我平时学习时，网页显示速度   比较慢！",
    "我平时学习时，网页显示速度   很慢！！",
    "我平时学习时，网页显示速度   非常慢！！",
};

QPlainTextEdit* warningText()
{
    auto* text = new QPlainTextEdit;
    text->setObjectName(QStringLiteral("Memo1"));
    text->setReadOnly(true);
    QStringList lines;
    for (const char* line : warningLines)
        lines << QString::fromUtf8(line);
    text->setPlainText(lines.join(QLatin1Char('\n')));
    QFont f(QStringLiteral("楷体_GB2312"));
    f.setBold(true);
    text->setFont(f);
    text->setStyleSheet(QStringLiteral("color: blue;"));
    return text;
}

} // namespace

NetSpeedDialog::NetSpeedDialog(NetworkWait& waits, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_waits(waits), m_speed(new QComboBox)
{
    setObjectName(QStringLiteral("Tfrm_TSForm"));
    setWindowTitle(QStringLiteral("重要提示："));
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(16);
    setFont(f);

    m_speed->setObjectName(QStringLiteral("cbb_NetST"));
    for (const char* item : speedItems)
        m_speed->addItem(QString::fromUtf8(item));
    auto* group = new QGroupBox(QStringLiteral("网速设置："));
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(new QLabel(QStringLiteral("软件自动操作时要等网页显示，软件等网页显示时")));
    groupLayout->addWidget(new QLabel(QStringLiteral("要暂停，根据您的网速及学习网站网速，请您选择：")));
    groupLayout->addWidget(m_speed);

    auto* note = new QLabel(QStringLiteral("另注意：部分课学习进度不能增加的，删除这种课。"));
    note->setStyleSheet(QStringLiteral("color: blue;"));
    auto* ok = new QPushButton(QStringLiteral("我知道了，点击这里软件进入自动换课模式学习"));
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
        showCurrentChoice();
        if (answers.netSpeed)
            m_speed->setCurrentIndex(*answers.netSpeed);
        takeChoice();
        co_return;
    }
    open();
    co_await qCoro(this, &QDialog::finished);
}

void NetSpeedDialog::reject()
{
    // Without a close box, Esc must not close it either: only btn_OK does.
}

void NetSpeedDialog::showEvent(QShowEvent* event)
{
    showCurrentChoice();
    QDialog::showEvent(event);
}

void NetSpeedDialog::showCurrentChoice()
{
    m_speed->setCurrentIndex(m_waits.speed());
}

void NetSpeedDialog::takeChoice()
{
    m_waits.setSpeed(std::max(0, m_speed->currentIndex()));
    accept();
}
