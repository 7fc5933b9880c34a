/*
 * Runs the one-key login from a strip laid over the browser tabs: it lists the stored learners,
 * passes the chosen one to LoginFlow and reports the outcome on the status line or in a box. Both
 * start and loginByName enter through showLearners, which fills the list and disables the shell's
 * buttons; finishLogin enables them again and hides the strip. The button handlers run the
 * coroutines detached, while loginByName awaits them in turn. A login stopped by a refused
 * certificate runs a second time if the user accepts that certificate.
 */
#include "portal/LoginPanel.h"

#include "browser/TabHost.h"
#include "browser/WebPage.h"
#include "core/AppLog.h"
#include "core/Guard.h"
#include "core/Shell.h"
#include "portal/LoginFlow.h"
#include "store/LearnerStore.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The context has to stay the class name, since tr() looks both titles up under it where they are
// shown.
const char* const kChooseTitle = QT_TRANSLATE_NOOP("LoginPanel", " 请选择要登陆的学员登陆");
const char* const kBusyTitle = QT_TRANSLATE_NOOP("LoginPanel", " 登陆中...有点慢，请耐心等候");
const QString kDbError = QStringLiteral(QT_TRANSLATE_NOOP("Log", "连接数据库出错!"));
const QString kNoLearners = QStringLiteral(QT_TRANSLATE_NOOP("Log",
    "系统中没有任何学员的学员信息！！！！！！！！！\n"
    "请先通过“学员管理”增加学员信息，之后再用一键登陆功能。"));
const QString kNothingSelected = QStringLiteral(QT_TRANSLATE_NOOP("Log",
    "系统中没有任何学员的学员信息！！！！！！\n"
    "请通过“学员管理”增加学员之后再使用此功能。"));
const QString kLoggingIn = QStringLiteral(QT_TRANSLATE_NOOP("Log", "正在自动登陆，请稍候！"));
const QString kLoggedIn = QStringLiteral(QT_TRANSLATE_NOOP("Log",
    "登陆成功！请选择课程学习（或用自动换课功能学习）。"
    "若网页中没有显示登陆成功，则检查一下“学员管理”的学员信息是否正确。"));
const QString kTrustCertificate = QStringLiteral(QT_TRANSLATE_NOOP("Log", "信任此证书"));
const QString kLoginFailed
    = QStringLiteral(QT_TRANSLATE_NOOP("Log", "一键自动登陆失败！请根据软件下方状态栏中的提示查找原因。"));

// Turns a bool task into the plain one handed to Guard::detach. The task is taken by value, so
// this coroutine's frame owns it until it has finished.
QCoro::Task<> dropResult(QCoro::Task<bool> task)
{
    co_await std::move(task);
}

} // namespace

LoginPanel::LoginPanel(
    Workspace workspace, LearnerStore& store, LoginFlow& flow, QWidget* anchor, QWidget* parent)
    : QFrame(parent)
    , m_ws(workspace)
    , m_store(store)
    , m_flow(flow)
    , m_anchor(anchor)
{
    setObjectName(QStringLiteral("Pnl_oneLog"));
    buildLayout();
    // Hidden explicitly, because a child that was never hidden would appear together with its
    // parent.
    hide();

    connect(m_close, &QPushButton::clicked, this, &LoginPanel::dismiss);
    connect(m_login, &QPushButton::clicked, this, [this] {
        // The portal keeps one login per window: a second learner logging in
        // here would find no login form. Each learner studies in its own window.
        const QString name = m_users->currentText();
        const QString here = m_flow.currentLearner();
        // With learner A logged in here, choosing B leads to a new window; choosing A again, or
        // anyone while nobody is logged in, goes on to the login below.
        if (!name.isEmpty() && !here.isEmpty() && name != here) {
            AppLog::instance().note(this,
                QStringLiteral("login of \"%1\" asked in the window of \"%2\": it opens in its own window")
                    .arg(name, here));
            finishLogin();
            emit newWindowRequested(name);
            return;
        }
        Guard::detach(dropResult(loginChosenLearner()), QStringLiteral("btn_logClick"), this);
    });
    connect(m_newWindow, &QPushButton::clicked, this, [this] {
        // The name is read before the panel closes, and the signal comes last, so its receiver
        // finds this window's buttons enabled again.
        const QString name = m_users->currentText();
        finishLogin();
        if (!name.isEmpty())
            emit newWindowRequested(name);
    });
    connect(m_check, &QPushButton::clicked, this, [this] {
        const QString name = m_users->currentText();
        finishLogin();
        if (!name.isEmpty())
            emit checkRequested(name);
    });
}

void LoginPanel::start()
{
    Guard::detach(dropResult(showLearners()), QStringLiteral("Btn_onelogClick"), this);
}

void LoginPanel::buildLayout()
{
    // A child widget does not paint its own background by default; without this the tabs
    // underneath would show through and the yellow would not appear.
    setAutoFillBackground(true);
    QPalette yellow = palette();
    yellow.setColor(QPalette::Window, Qt::yellow);
    setPalette(yellow);
    setFrameShape(QFrame::Box);

    m_title = new QLabel(tr(kChooseTitle), this);
    m_title->setObjectName(QStringLiteral("pnl_oneLogTitle"));
    m_title->setAutoFillBackground(true);
    QPalette caption = m_title->palette();
    // The active group's highlight is set for all colour groups, so the caption looks the same
    // when the window loses focus.
    caption.setColor(QPalette::Window, caption.color(QPalette::Active, QPalette::Highlight));
    caption.setColor(QPalette::WindowText, Qt::white);
    m_title->setPalette(caption);

    m_close = new QPushButton(QStringLiteral("Ｘ"), this);
    m_close->setObjectName(QStringLiteral("btn_closeOneLog"));
    m_close->setToolTip(tr("关闭一键登陆"));
    m_close->setFixedWidth(28);

    m_users = new QComboBox(this);
    m_users->setObjectName(QStringLiteral("cbb_userlist"));
    m_users->setEditable(false);
    m_users->setMinimumWidth(180);

    m_login = new QPushButton(tr("登陆"), this);
    m_login->setObjectName(QStringLiteral("btn_log"));

    m_newWindow = new QPushButton(tr("在新窗口中学习"), this);
    m_newWindow->setObjectName(QStringLiteral("btn_logNewWindow"));
    m_newWindow->setToolTip(tr("在单独的窗口中登陆并学习，与其他学员互不影响"));

    m_check = new QPushButton(tr("检查门户"), this);
    m_check->setObjectName(QStringLiteral("btn_logCheck"));
    m_check->setToolTip(
        tr("像自动学习一样走一遍学习网站（登陆、课程列表、专题班、播放器），说出哪一步找不到需要的东西"));

    auto* strip = new QHBoxLayout;
    strip->setSpacing(0);
    strip->addWidget(m_title, 1);
    strip->addWidget(m_close);
    auto* row = new QHBoxLayout;
    row->addWidget(m_users, 1);
    row->addWidget(m_login);
    row->addWidget(m_newWindow);
    row->addWidget(m_check);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(2, 2, 2, 6);
    column->addLayout(strip);
    column->addLayout(row);
}

// No layout manages the panel, so it is sized and placed by hand in its parent's coordinates. With
// the button starting at x 120 and the tabs at y 80 it goes to (120, 80); once the anchor is gone
// x falls back to 0. The parent must be an ancestor of both for mapTo to work, and raise() puts
// the strip above the tabs.
void LoginPanel::placeUnderButton()
{
    QWidget* host = parentWidget();
    const int x = m_anchor ? m_anchor->mapTo(host, QPoint(0, 0)).x() : 0;
    const int y = m_ws.tabs.mapTo(host, QPoint(0, 0)).y();
    adjustSize();
    move(x, y);
    raise();
}

QCoro::Task<bool> LoginPanel::showLearners()
{
    // Emptied before the store is read, so a failed read leaves no names of an earlier opening
    // behind.
    m_users->clear();
    const Stored<QStringList> names = m_store.names();
    if (!names.ok()) {
        co_await m_ws.shell.showMessage(MessageIcon::Critical, kDbError);
        co_return false;
    }
    if (names.value.isEmpty()) {
        // The box names 学员管理: it opens there with one press.
        const bool open = co_await m_ws.shell.offer(
            MessageIcon::Critical, kNoLearners, LogText(QT_TRANSLATE_NOOP("Log", "打开学员管理")));
        if (open)
            emit learnersWanted();
        co_return false;
    }
    m_users->addItems(names.value);
    m_users->setCurrentIndex(0);
    m_title->setText(tr(kChooseTitle));
    // loginChosenLearner disables these three and finishLogin leaves them so; each opening has to
    // enable them again.
    m_login->setEnabled(true);
    m_newWindow->setEnabled(true);
    m_check->setEnabled(true);
    // Done only after the early returns above, which therefore need no finishLogin to give the
    // buttons back.
    m_ws.shell.setButtonsEnabled(false);
    placeUnderButton();
    show();
    co_return true;
}

QCoro::Task<bool> LoginPanel::loginChosenLearner()
{
    if (m_users->currentIndex() < 0) {
        co_await m_ws.shell.showMessage(MessageIcon::Critical, kNothingSelected);
        co_return false;
    }
    // Copied before the first wait: the list stays enabled during the login, and a retry must use
    // the same learner.
    const QString name = m_users->currentText();
    m_login->setEnabled(false);
    m_newWindow->setEnabled(false);
    m_check->setEnabled(false);
    m_title->setText(tr(kBusyTitle));
    m_ws.shell.setStatusFailed(false);
    if (m_ws.tabs.count() > 1)
        m_ws.tabs.closeSecondTab();
    m_ws.tabs.setCurrentIndex(0);
    m_ws.shell.setStatus(kLoggingIn);

    LoginOutcome outcome = co_await m_flow.login(name);
    // The certificate question is asked only after PageFailed, and the login is repeated at most
    // once; a second failure is reported below like any other.
    if (outcome == LoginOutcome::PageFailed && co_await trustRefusedCertificate())
        outcome = co_await m_flow.login(name);
    const bool ok = outcome == LoginOutcome::LoggedIn;
    if (ok) {
        m_ws.shell.setStatus(kLoggedIn);
    } else {
        // Looked up after the login has ended, so it reflects the last attempt. Without a page the
        // failure is empty and the general message is shown.
        const WebPage* page = m_ws.tabs.page(0);
        const WebPage::CertificateFailure refused
            = page ? page->certificateFailure() : WebPage::CertificateFailure();
        // The box carries the reason itself when it is a certificate: the
        // status line would cut its fingerprints.
        if (refused.isEmpty())
            co_await m_ws.shell.showMessageWithStatus(MessageIcon::None, kLoginFailed);
        else
            co_await m_ws.shell.showMessage(MessageIcon::Warning,
                LogText(kLoginFailed) + LogText("\n") + LoginFlow::certificateText(refused));
        m_ws.shell.setStatusFailed(true);
    }
    finishLogin();
    co_return ok;
}

QCoro::Task<bool> LoginPanel::trustRefusedCertificate()
{
    const WebPage* page = m_ws.tabs.page(0);
    // A copy, because it is still needed after the user has answered, when the page may have
    // changed or gone.
    const WebPage::CertificateFailure refused
        = page ? page->certificateFailure() : WebPage::CertificateFailure();
    // A certificate that replaced a trusted one is not offered: the user
    // removes the old one in the settings if the change is the portal's own.
    if (refused.isEmpty() || refused.fingerprint.isEmpty() || !refused.remembered.isEmpty())
        co_return false;
    const QString format = QStringLiteral("yyyy-MM-dd");
    const LogText details = LogText::composed(
        QT_TRANSLATE_NOOP("Log",
            "网站证书不受信任（自签名、已过期或与网址不符），学习网页打不开。\n\n"
            "主机：%1\n颁发者：%2\n有效期：%3 至 %4\n证书指纹（SHA-256）：\n%5\n\n"
            "只在确认这是您的学习网站时才信任此证书：以后只接受这个证书，且只用于这个主机。"),
        refused.host, refused.issuer.isEmpty() ? QStringLiteral("-") : refused.issuer,
        refused.validFrom.toString(format), refused.validUntil.toString(format), refused.fingerprint);
    const bool trusted = co_await m_ws.shell.offer(MessageIcon::Warning, details, LogText(kTrustCertificate));
    if (!trusted)
        co_return false;
    // The list is fetched after the answer, so entries added while the question was open are kept.
    // The tabs get it before this returns true, as the caller then loads the page again at once.
    CertificateTrust trust = m_ws.tabs.certificateTrust();
    trust.add(refused.host, refused.fingerprint);
    m_ws.tabs.setCertificateTrust(trust);
    emit certificateTrusted(trust);
    co_return true;
}

void LoginPanel::finishLogin()
{
    m_ws.shell.setButtonsEnabled(true);
    hide();
}

void LoginPanel::dismiss()
{
    // Ending the wait lets a login under way continue; loginChosenLearner then still reports its
    // outcome and calls finishLogin itself.
    m_ws.tabs.releaseLoadWaits();
    finishLogin();
}

QCoro::Task<bool> LoginPanel::loginByName(QString name)
{
    const bool opened = co_await showLearners();
    if (!opened)
        co_return false;
    // The whole text has to match: "Li" does not select "Li Na".
    const int index = m_users->findText(name, Qt::MatchExactly);
    if (index < 0) {
        AppLog::instance().note(
            this, QStringLiteral("no learner named \"%1\" in the learner list").arg(name));
        // The panel is already open with the shell's buttons disabled, so an unknown name has to
        // close it again.
        finishLogin();
        co_return false;
    }
    m_users->setCurrentIndex(index);
    const bool ok = co_await loginChosenLearner();
    co_return ok;
}
