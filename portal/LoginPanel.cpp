#include "portal/LoginPanel.h"

#include "app/AppContext.h"
#include "app/AppLog.h"
#include "app/Guard.h"
#include "app/PubData.h"
#include "app/Shell.h"
#include "browser/TabHost.h"
#include "portal/LoginFlow.h"
#include "store/LearnerStore.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kChooseTitle = QStringLiteral(" 请选择要登陆的学员登陆");
const QString kBusyTitle = QStringLiteral(" 登陆中...有点慢，请耐心等候");
const QString kDbError = QStringLiteral("连接数据库出错!");
const QString kNoLearners = QStringLiteral("系统中没有任何学员的学员信息！！！！！！！！！\n"
                                           "请先通过“学员管理”增加学员信息，之后再用一键登陆功能。");
const QString kNothingSelected = QStringLiteral("系统中没有任何学员的学员信息！！！！！！\n"
                                                "请通过“学员管理”增加学员之后再使用此功能。");
const QString kLoggingIn = QStringLiteral("正在自动登陆，请稍候！");
const QString kLoggedIn
    = QStringLiteral("登陆成功！请选择课程学习（或用自动换课功能学习）。"
                     "若网页中没有显示登陆成功，则检查一下“学员管理”的学员信息是否正确。");
const QString kLoginFailed = QStringLiteral("一键自动登陆失败！请根据软件下方状态栏中的提示查找原因。");

QCoro::Task<> dropResult(QCoro::Task<bool> task)
{
    co_await std::move(task);
}

} // namespace

LoginPanel::LoginPanel(AppContext& ctx, Shell& shell, LoginFlow& flow, QWidget* parent)
    : QFrame(parent)
    , m_ctx(ctx)
    , m_shell(shell)
    , m_flow(flow)
{
    setObjectName(QStringLiteral("Pnl_oneLog"));
    buildLayout();
    hide();

    connect(m_close, &QPushButton::clicked, this, &LoginPanel::btn_closeOneLogClick);
    connect(m_login, &QPushButton::clicked, this,
        [this] { Guard::detach(dropResult(btn_logClick()), QStringLiteral("btn_logClick")); });
    if (auto* toolbarButton = parent->findChild<QAbstractButton*>(QStringLiteral("Btn_onelog"))) {
        connect(toolbarButton, &QAbstractButton::clicked, this,
            [this] { Guard::detach(dropResult(Btn_onelogClick()), QStringLiteral("Btn_onelogClick")); });
    }
}

void LoginPanel::buildLayout()
{
    setAutoFillBackground(true);
    QPalette yellow = palette();
    yellow.setColor(QPalette::Window, Qt::yellow);
    setPalette(yellow);
    setFrameShape(QFrame::Box);

    m_title = new QLabel(kChooseTitle, this);
    m_title->setObjectName(QStringLiteral("pnl_oneLogTitle"));
    m_title->setAutoFillBackground(true);
    QPalette caption = m_title->palette();
    caption.setColor(QPalette::Window, caption.color(QPalette::Active, QPalette::Highlight));
    caption.setColor(QPalette::WindowText, Qt::white);
    m_title->setPalette(caption);

    m_close = new QPushButton(QStringLiteral("Ｘ"), this);
    m_close->setObjectName(QStringLiteral("btn_closeOneLog"));
    m_close->setToolTip(QStringLiteral("关闭一键登陆"));
    m_close->setFixedWidth(28);

    m_users = new QComboBox(this);
    m_users->setObjectName(QStringLiteral("cbb_userlist"));
    m_users->setEditable(false);
    m_users->setMinimumWidth(180);

    m_login = new QPushButton(QStringLiteral("登陆"), this);
    m_login->setObjectName(QStringLiteral("btn_log"));

    auto* strip = new QHBoxLayout;
    strip->setSpacing(0);
    strip->addWidget(m_title, 1);
    strip->addWidget(m_close);
    auto* row = new QHBoxLayout;
    row->addWidget(m_users, 1);
    row->addWidget(m_login);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(2, 2, 2, 6);
    column->addLayout(strip);
    column->addLayout(row);
}

void LoginPanel::placeUnderButton()
{
    QWidget* host = parentWidget();
    int x = 0;
    if (auto* button = host->findChild<QAbstractButton*>(QStringLiteral("Btn_onelog")))
        x = button->mapTo(host, QPoint(0, 0)).x();
    const int y = m_shell.tabs().mapTo(host, QPoint(0, 0)).y();
    adjustSize();
    move(x, y);
    raise();
}

QCoro::Task<bool> LoginPanel::Btn_onelogClick()
{
    m_users->clear();
    QStringList names;
    if (m_ctx.store.namesInAddedOrder(names) != StoreStatus::Ok) {
        co_await m_shell.message(QMessageBox::Critical, kDbError);
        co_return false;
    }
    if (names.isEmpty()) {
        co_await m_shell.message(QMessageBox::Critical, kNoLearners);
        co_return false;
    }
    m_users->addItems(names);
    m_users->setCurrentIndex(0);
    m_title->setText(kChooseTitle);
    m_login->setEnabled(true);
    m_shell.setButtonsEnabled(false);
    placeUnderButton();
    show();
    co_return true;
}

QCoro::Task<bool> LoginPanel::btn_logClick()
{
    if (m_users->currentIndex() < 0) {
        co_await m_shell.message(QMessageBox::Critical, kNothingSelected);
        co_return false;
    }
    const QString name = m_users->currentText();
    m_login->setEnabled(false);
    m_title->setText(kBusyTitle);
    m_shell.setStatusFailed(false);
    if (m_shell.tabs().count() > 1)
        m_shell.tabs().closexxClick();
    m_shell.tabs().setCurrentIndex(0);
    m_shell.setStatus(kLoggingIn);

    const bool ok = co_await m_flow.OneKeyLog(name);
    if (ok) {
        m_shell.setStatus(kLoggedIn);
    } else {
        co_await m_shell.message(QMessageBox::NoIcon, kLoginFailed);
        m_shell.setStatusFailed(true);
    }
    finishLogin();
    co_return ok;
}

void LoginPanel::finishLogin()
{
    m_shell.setButtonsEnabled(true);
    hide();
}

void LoginPanel::btn_closeOneLogClick()
{
    // Ends a pending page wait at once; the login itself runs on to its end.
    m_ctx.pub.pageLoaded = true;
    finishLogin();
}

QCoro::Task<bool> LoginPanel::loginByName(QString name)
{
    const bool opened = co_await Btn_onelogClick();
    if (!opened)
        co_return false;
    const int index = m_users->findText(name, Qt::MatchExactly);
    if (index < 0) {
        AppLog::instance().note(QStringLiteral("no learner named \"%1\" in the learner list").arg(name));
        finishLogin();
        co_return false;
    }
    m_users->setCurrentIndex(index);
    const bool ok = co_await btn_logClick();
    co_return ok;
}
