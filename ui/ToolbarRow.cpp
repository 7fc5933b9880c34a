/*
 * Lays out one row of buttons with the current user's name among them and turns clicks into
 * signals; the work behind them is left to whoever connects. The constructor installs the layout
 * first, because addButton() and addUserLabels() append through layout(), and so the order of
 * these calls is the order on screen. Buttons forward their clicked signal directly, while the two
 * labels go through eventFilter(). The remaining setters change single controls later, such as the
 * name shown or the analysis button's visibility.
 */
#include "ui/ToolbarRow.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

namespace {

// Sets WindowText for labels and ButtonText for buttons, so one helper serves both. The default
// background is an invalid colour, which leaves the widget's own in place.
void setColours(QWidget* widget, const QColor& text, const QColor& background = {})
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::ButtonText, text);
    if (background.isValid()) {
        palette.setColor(QPalette::Window, background);
        // A QLabel does not paint its Window colour unless told to fill its background.
        widget->setAutoFillBackground(true);
    }
    widget->setPalette(palette);
}

// The tooltip names the key, so that a user finds it where they look for help on a button.
QString hintWithKey(const QString& hint, const QKeySequence& key)
{
    // A button without a key would otherwise end in empty brackets; with F1 the hint gains （F1） at
    // its end.
    if (key.isEmpty())
        return hint;
    // Both values go in by one arg() call, so a %2 inside the hint itself would stay as it is.
    return QStringLiteral("%1（%2）").arg(hint, key.toString(QKeySequence::NativeText));
}

} // namespace

ToolbarRow::ToolbarRow(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("Pnl5"));
    setFixedHeight(33);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    // Tight: eleven controls share a row of 1024 pixels.
    layout->setSpacing(2);

    connect(addButton(QStringLiteral("Btn_xygn"), tr("学员管理"), tr("新增、修改或删除学员"),
                QKeySequence(Qt::ALT | Qt::Key_X)),
        &QPushButton::clicked, this, &ToolbarRow::learnersRequested);
    m_login = addButton(QStringLiteral("Btn_onelog"), tr("一键登陆"), tr("选择学员，自动打开登陆网址并登陆"),
        QKeySequence(Qt::ALT | Qt::Key_D));
    connect(m_login, &QPushButton::clicked, this, &ToolbarRow::loginRequested);
    connect(addButton(QStringLiteral("Btn_cdfk"), tr("自动换课1"),
                tr("从“未完成课程”列表的第一门课开始自动学习"), QKeySequence(Qt::ALT | Qt::Key_1)),
        &QPushButton::clicked, this, &ToolbarRow::unfinishedCoursesRequested);
    connect(addButton(QStringLiteral("BitBtn2"), tr("自动换课2"), tr("选择“我的专题班”中的课程自动学习"),
                QKeySequence(Qt::ALT | Qt::Key_2)),
        &QPushButton::clicked, this, &ToolbarRow::specialClassRequested);
    connect(addButton(QStringLiteral("Btn_report"), tr("学习报告"),
                tr("查看每次挂机学习的进度图表、事件和课程"), QKeySequence(Qt::ALT | Qt::Key_R)),
        &QPushButton::clicked, this, &ToolbarRow::reportRequested);
    addUserLabels();
    connect(addButton(QStringLiteral("Btn_settings"), tr("设置"),
                tr("门户地址、更新地址、学习设置和学员密码的保护"), QKeySequence()),
        &QPushButton::clicked, this, &ToolbarRow::settingsRequested);
    connect(
        addButton(QStringLiteral("Btn_useSM"), tr("如何使用"), tr("打开使用教程"), QKeySequence(Qt::Key_F1)),
        &QPushButton::clicked, this, &ToolbarRow::helpRequested);
    // Kept in a member because setMakerPageAvailable() swaps the tooltip and needs this text to
    // put it back.
    m_makerHint = tr("打开软件作者的网页，查看最新软件");
    m_maker = addButton(QStringLiteral("Btn_myhome"), tr("最新软件"), m_makerHint, QKeySequence());
    setColours(m_maker, Qt::red);
    connect(m_maker, &QPushButton::clicked, this, &ToolbarRow::makerPageRequested);
    m_analysis = addButton(
        QStringLiteral("btn_wyfx"), tr("分析网页"), tr("把各网页标签的结构写入数据文件夹"), QKeySequence());
    m_analysis->hide();
    connect(m_analysis, &QPushButton::clicked, this, &ToolbarRow::pageAnalysisRequested);
    layout->addStretch(1);
}

void ToolbarRow::addUserLabels()
{
    m_caption = new QLabel(tr("当前学员："), this);
    m_caption->setObjectName(QStringLiteral("lbl_curuser"));
    m_user = new QLabel(this);
    m_user->setObjectName(QStringLiteral("lbl_username"));
    // The name comes from the portal's page: shown as text, never as markup.
    m_user->setTextFormat(Qt::PlainText);
    m_user->setMinimumWidth(60);
    setColours(m_user, Qt::red, QColor(0xA6, 0xCA, 0xF0));
    for (QLabel* label : { m_caption, m_user }) {
        label->setCursor(Qt::PointingHandCursor);
        // QLabel has no clicked signal, so eventFilter() watches for the mouse release.
        label->installEventFilter(this);
        layout()->addWidget(label);
    }
}

QPushButton* ToolbarRow::addButton(
    const QString& name, const QString& caption, const QString& hint, const QKeySequence& key)
{
    auto* button = new QPushButton(caption, this);
    button->setObjectName(name);
    // Must follow the caption: setText() on a button replaces its shortcut with the caption's
    // mnemonic, or clears it. showNewVersionHint() can change its caption later because that
    // button has no key to lose.
    button->setShortcut(key);
    button->setToolTip(hintWithKey(hint, key));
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
    // isHidden() tells whether the button itself was hidden; isVisible() is also false while the
    // window is not shown, and the toggle would then show a button that was already switched on.
    m_analysis->setVisible(m_analysis->isHidden());
}

void ToolbarRow::showNewVersionHint()
{
    m_maker->setText(tr("有新软件"));
}

void ToolbarRow::setMakerPageAvailable(bool available)
{
    m_makerAvailable = available;
    if (!available)
        m_maker->setEnabled(false);
    m_maker->setToolTip(
        available ? m_makerHint : tr("设置文件中没有填写软件作者的网页（ui/makerPage），此按钮不可用"));
}

QWidget* ToolbarRow::loginButton() const
{
    return m_login;
}

bool ToolbarRow::eventFilter(QObject* watched, QEvent* event)
{
    // The type is tested before the cast, since other events are not a QMouseEvent. Other mouse
    // buttons and events take the default path.
    if ((watched == m_caption || watched == m_user) && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        emit userLabelClicked();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}
