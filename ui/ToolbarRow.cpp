#include "ui/ToolbarRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

namespace {

void setColours(QWidget* widget, const QColor& text, const QColor& background = {})
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::ButtonText, text);
    if (background.isValid()) {
        palette.setColor(QPalette::Window, background);
        widget->setAutoFillBackground(true);
    }
    widget->setPalette(palette);
}

} // namespace

ToolbarRow::ToolbarRow(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("Pnl5"));
    setFixedHeight(33);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(4);

    connect(addButton(QStringLiteral("Btn_xygn"), QStringLiteral("学员管理")), &QPushButton::clicked, this,
        &ToolbarRow::learnersRequested);
    m_login = addButton(QStringLiteral("Btn_onelog"), QStringLiteral("一键登陆"));
    connect(m_login, &QPushButton::clicked, this, &ToolbarRow::loginRequested);
    connect(addButton(QStringLiteral("Btn_cdfk"), QStringLiteral("自动换课1")), &QPushButton::clicked, this,
        &ToolbarRow::unfinishedCoursesRequested);
    connect(addButton(QStringLiteral("BitBtn2"), QStringLiteral("自动换课2")), &QPushButton::clicked, this,
        &ToolbarRow::specialClassRequested);
    addUserLabels();
    connect(addButton(QStringLiteral("Btn_useSM"), QStringLiteral("如何使用")), &QPushButton::clicked, this,
        &ToolbarRow::helpRequested);
    m_maker = addButton(QStringLiteral("Btn_myhome"), QStringLiteral("最新软件"));
    setColours(m_maker, Qt::red);
    connect(m_maker, &QPushButton::clicked, this, &ToolbarRow::makerPageRequested);
    m_analysis = addButton(QStringLiteral("btn_wyfx"), QStringLiteral("分析网页"));
    m_analysis->hide();
    connect(m_analysis, &QPushButton::clicked, this, &ToolbarRow::pageAnalysisRequested);
    layout->addStretch(1);
}

void ToolbarRow::addUserLabels()
{
    m_caption = new QLabel(QStringLiteral("当前学员："), this);
    m_caption->setObjectName(QStringLiteral("lbl_curuser"));
    m_user = new QLabel(this);
    m_user->setObjectName(QStringLiteral("lbl_username"));
    // The name comes from the portal's page: shown as text, never as markup.
    m_user->setTextFormat(Qt::PlainText);
    m_user->setMinimumWidth(100);
    setColours(m_user, Qt::red, QColor(0xA6, 0xCA, 0xF0));
    for (QLabel* label : { m_caption, m_user }) {
        label->setCursor(Qt::PointingHandCursor);
        label->installEventFilter(this);
        layout()->addWidget(label);
    }
}

QPushButton* ToolbarRow::addButton(const QString& name, const QString& caption)
{
    auto* button = new QPushButton(caption, this);
    button->setObjectName(name);
    button->setAutoDefault(false);
    layout()->addWidget(button);
    return button;
}

void ToolbarRow::setUserName(const QString& name)
{
    m_user->setText(name);
}

QString ToolbarRow::userName() const
{
    return m_user->text();
}

void ToolbarRow::toggleAnalysisButton()
{
    m_analysis->setVisible(m_analysis->isHidden());
}

void ToolbarRow::showNewVersionHint()
{
    m_maker->setText(QStringLiteral("有新软件"));
}

QWidget* ToolbarRow::loginButton() const
{
    return m_login;
}

bool ToolbarRow::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == m_caption || watched == m_user) && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        emit userLabelClicked();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}
