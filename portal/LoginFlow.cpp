#include "portal/LoginFlow.h"

#include "browser/PageBridge.h"
#include "browser/TabHost.h"
#include "browser/WebPage.h"
#include "core/AppLog.h"
#include "core/Clock.h"
#include "core/FlagReset.h"
#include "core/Guard.h"
#include "core/NetworkWait.h"
#include "core/Settings.h"
#include "core/Shell.h"
#include "core/TextHelpers.h"
#include "store/LearnerChecks.h"
#include "store/LearnerStore.h"

#include <QPointer>
#include <QUrl>

namespace {

const QString kDbFailed
    = QStringLiteral(QT_TRANSLATE_NOOP("Log", "自动登陆失败！原因：系统连接数据库时出错!"));
const QString kNoLearnerChosen = QStringLiteral(QT_TRANSLATE_NOOP(
    "Log", "自动重新登陆失败！原因：没有通过“一键登陆”选择学员，软件不知道用哪个帐号重新登陆。"));
const QString kOpening
    = QStringLiteral(QT_TRANSLATE_NOOP("Log", "自动登陆中，请耐心等候！正在打开您的学习登陆网页，有点慢。"));
const QString kNetFailed
    = QStringLiteral(QT_TRANSLATE_NOOP("Log", "自动登陆失败！原因：网络出错，请检查网络！"));
const QString kLoginFailedBecause = QStringLiteral(QT_TRANSLATE_NOOP("Log", "自动登陆失败！原因："));
const QString kOpenError = QStringLiteral(QT_TRANSLATE_NOOP("Log", "一键登陆出现异常出错，自动登陆失败！"));
const QString kFilling = QStringLiteral(
    QT_TRANSLATE_NOOP("Log", "自动登陆中，请耐心等候！正在自动填写您的帐号、密码及自动获取验证码。"));
const QString kRetrying
    = QStringLiteral(QT_TRANSLATE_NOOP("Log", "第一次自动登陆失败！正在尝试第2次自动登陆，请耐心等候。"));
const QString kNoUserText = QStringLiteral(QT_TRANSLATE_NOOP("Log",
    "自动登陆失败！提交登陆后的页面既没有登陆口，也没有显示登陆的用户，"
    "可能是网站出错，请稍后再试。错误代号：1-8"));
const QString kStillShownText = QStringLiteral(QT_TRANSLATE_NOOP("Log",
    "自动登陆失败！没有进入课程列表，可能原因：“学员管理”中的学员"
    "信息不对或软件识别出的验证码不对， 错误代号：1-7"));

LogText noFieldsMessage(const QString& learnerName, const QString& portalName)
{
    return LogText::composed(
        QT_TRANSLATE_NOOP("Log",
            "找不到登陆口！！！！！自动登陆失败！。可能的原因：系统中学员：%1  的登陆网址不是"
            "%2的登陆前有登陆口的那个网址 或有学员帐号已在软件中登陆。错误代号：1-1"),
        learnerName, portalName);
}

QString asciiLower(QString text)
{
    for (QChar& c : text) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return text;
}

} // namespace

LoginFlow::LoginFlow(Workspace workspace, LearnerStore& store, QObject* parent)
    : QObject(parent)
    , m_ws(workspace)
    , m_store(store)
{
}

QString LoginFlow::portalName()
{
    return QStringLiteral("Veltrano");
}

QString LoginFlow::loginAddress(const QString& stored)
{
    return asciiLower(stored).trimmed();
}

QCoro::Task<LoginOutcome> LoginFlow::login(QString name)
{
    const LoginOutcome outcome = co_await loginSequence(name);
    if (outcome == LoginOutcome::LoggedIn) {
        m_currentLearner = name;
        m_currentMinutes = m_readMinutes;
        emit loggedIn(name);
    }
    co_return outcome;
}

bool LoginFlow::showsUserGreeting(const QString& pageText)
{
    return pageText.contains(QStringLiteral("退出系统")) && pageText.contains(QStringLiteral("个人中心"));
}

QString LoginFlow::currentLearnerAddress() const
{
    if (m_currentLearner.isEmpty())
        return {};
    const Stored<Learner> learner = m_store.find(m_currentLearner);
    return learner.ok() ? loginAddress(learner.value.url) : QString();
}

QCoro::Task<LoginOutcome> LoginFlow::relogin()
{
    if (m_currentLearner.isEmpty()) {
        // Logged in by hand: nobody was chosen whose account could be used again.
        m_ws.shell.setStatus(kNoLearnerChosen);
        emit reloginEnded(LoginOutcome::NoLearner);
        co_return LoginOutcome::NoLearner;
    }
    const LoginOutcome outcome = co_await loginSequence(m_currentLearner);
    if (outcome == LoginOutcome::NoLearner || outcome == LoginOutcome::PageFailed) {
        emit reloginEnded(outcome);
        co_return outcome;
    }
    // The learner's row may have been edited meanwhile.
    if (outcome == LoginOutcome::LoggedIn)
        m_currentMinutes = m_readMinutes;
    co_await m_ws.waits.announceAndWait(4000);
    emit reloginEnded(outcome);
    co_return outcome;
}

QCoro::Task<LoginOutcome> LoginFlow::loginSequence(QString learnerName)
{
    // Counted down however the sequence ends; a flow that is gone by then is left alone.
    struct Counted {
        QPointer<LoginFlow> flow;
        ~Counted()
        {
            if (!flow)
                return;
            --flow->m_sequences;
            emit flow->settled();
        }
    } const counted { this };
    ++m_sequences;
    m_openedAddress.clear();
    const Stored<Learner> learner = m_store.find(learnerName);
    if (!learner.ok()) {
        m_ws.shell.setStatus(kDbFailed);
        co_return LoginOutcome::NoLearner;
    }
    m_readMinutes = learner.value.minutes;
    const QString account = learner.value.account.trimmed();
    const QString password = learner.value.password.trimmed();
    const QString address = loginAddress(learner.value.url);
    m_openedAddress = address;
    // A row written before the address was checked may hold a file or a script.
    if (!LearnerChecks::isWebAddress(address)) {
        AppLog::instance().note(&m_ws.tabs,
            QStringLiteral("the login address of %1 is no web address: %2").arg(learnerName, address));
        m_ws.shell.setStatusFailed(true);
        m_ws.shell.setStatus(LogText(kLoginFailedBecause)
            + LogText(QT_TRANSLATE_NOOP(
                "Log", "学员的登陆网址不是以 http:// 或 https:// 开头的网址，请在学员管理中改正。")));
        co_return LoginOutcome::PageFailed;
    }
    const bool opened = co_await openLoginPage(address);
    if (!opened)
        co_return LoginOutcome::PageFailed;
    m_ws.shell.setStatus(kFilling);
    const LoginOutcome first = co_await fillLoginForm(learnerName, account, password);
    if (first == LoginOutcome::LoggedIn)
        co_return first;

    m_ws.shell.setStatus(kRetrying);
    co_await m_ws.clock.delay(1000);
    // A reload would send the refused form, password and all, once more, and
    // tab 0 now shows the form's post target: the login address is loaded afresh.
    m_ws.tabs.navigate(0, QUrl::fromUserInput(address));
    co_await m_ws.waits.announceAndWait(8000);
    co_return co_await fillLoginForm(learnerName, account, password);
}

QCoro::Task<bool> LoginFlow::openLoginPage(QString address)
{
    m_ws.tabs.stop(0);
    co_await m_ws.clock.delay(500);
    m_ws.shell.setStatus(kOpening);
    if (asciiLower(m_ws.tabs.url(0)) != address) {
        const PageLoad load = co_await m_ws.tabs.load(0, QUrl::fromUserInput(address));
        if (load == PageLoad::TimedOut)
            AppLog::instance().note(
                &m_ws.tabs, QStringLiteral("login page did not load within the page wait"));
        if (load == PageLoad::TimedOut || load == PageLoad::Failed) {
            m_ws.shell.setStatus(networkFailedText());
            co_return false;
        }
    }
    bool hasDocument = false;
    try {
        hasDocument = co_await tab0HasDocument();
    } catch (const PageError& e) {
        AppLog::instance().note(
            &m_ws.tabs, QStringLiteral("opening the login page: %1").arg(QString::fromUtf8(e.what())));
        m_ws.shell.setStatus(kOpenError);
        co_return false;
    }
    if (!hasDocument) {
        m_ws.shell.setStatus(networkFailedText());
        co_return false;
    }
    co_return true;
}

LogText LoginFlow::certificateText(const WebPage::CertificateFailure& refused)
{
    if (!refused.remembered.isEmpty())
        return LogText::composed(QT_TRANSLATE_NOOP("Log",
                                     "网站证书与记住的不同：可能是网站换了证书，也可能有人冒充网站！"
                                     "（主机 %1，记住的证书指纹 SHA-256 %2，现在的证书指纹 %3）"),
            refused.host, refused.remembered.join(QStringLiteral("、")), refused.fingerprint);
    return LogText::composed(QT_TRANSLATE_NOOP("Log",
                                 "网站证书不受信任（自签名、已过期或与网址不符）！"
                                 "（主机 %1，证书指纹 SHA-256 %2）"),
        refused.host, refused.fingerprint);
}

LogText LoginFlow::networkFailedText() const
{
    // The engine's reason makes a mistyped host or a portal that is down tell itself apart.
    const WebPage* page = m_ws.tabs.page(0);
    // A refused certificate is no network fault: say what it is and which one.
    if (page && !page->certificateFailure().isEmpty())
        return LogText(kLoginFailedBecause) + certificateText(page->certificateFailure());
    const LogText reason = page ? page->networkFailure() : LogText();
    if (reason.isEmpty())
        return LogText(kNetFailed);
    // The reason is a text of its own inside the brackets, so that each part is translated.
    const LogText failed = LogText(kNetFailed) + LogText(QT_TRANSLATE_NOOP("Log", "（")) + reason
        + LogText(QT_TRANSLATE_NOOP("Log", "）"));
    // A first start fails here on the placeholder host: say where the host is set.
    const QString host = page->requestedUrl().host();
    if (host == Settings::placeholderHost())
        return failed
            + LogText::composed(
                QT_TRANSLATE_NOOP("Log",
                    "学员的登陆网址用的还是示例主机 %1：请点工具栏的“设置”按钮填写学习门户主机，"
                    "再在“学员管理”中改正学员的登陆网址。"),
                host);
    if (page->hostNotFound())
        return failed
            + LogText::composed(QT_TRANSLATE_NOOP("Log",
                                    "找不到主机 %1：请检查学员的登陆网址（“学员管理”）"
                                    "和学习门户主机（工具栏的“设置”按钮）是否写对。"),
                host);
    return failed;
}

QCoro::Task<bool> LoginFlow::tab0HasDocument()
{
    const auto source = co_await m_ws.page.pageSource(0);
    co_return source.has_value();
}

QCoro::Task<LoginOutcome> LoginFlow::fillLoginForm(QString learnerName, QString account, QString password)
{
    bool filled = false;
    try {
        filled = co_await m_ws.page.setInputValue(0, QStringLiteral("loginName"), account);
        if (filled)
            filled = co_await m_ws.page.setInputValue(0, QStringLiteral("pass"), password);
    } catch (const PageError&) {
        // The error text is not logged: it could echo what was being written.
        AppLog::instance().note(
            &m_ws.tabs, QStringLiteral("the page did not answer while the login form was filled"));
        filled = false;
    }
    if (!filled) {
        m_ws.shell.setStatus(noFieldsMessage(learnerName, portalName()));
        co_return LoginOutcome::NoLoginFields;
    }

    try {
        m_ws.tabs.stop(0);
        co_await m_ws.clock.delay(200);
        co_await m_ws.page.submitForm(0, QStringLiteral("loginForm"));
    } catch (const PageError&) {
        // A submit that navigates away may leave the call unanswered; the
        // form test below decides.
    }
    co_await m_ws.waits.quietWait(6000);
    // Judged on the page the submit led to, not on one still arriving.
    co_await m_ws.tabs.settle(0);
    const bool formStillShown = co_await isLoggedOut();
    if (formStillShown) {
        m_ws.shell.setStatus(kStillShownText);
        co_return LoginOutcome::FormStillShown;
    }
    // The form gone is not enough: an error page has no form either.
    const bool userShown = co_await showsLoggedInUser();
    if (!userShown) {
        AppLog::instance().note(&m_ws.tabs,
            QStringLiteral("after the login form: %1 shows neither the form nor a user")
                .arg(m_ws.tabs.url(0)));
        m_ws.shell.setStatus(kNoUserText);
        co_return LoginOutcome::NoUserShown;
    }
    co_return LoginOutcome::LoggedIn;
}

QCoro::Task<std::optional<QString>> LoginFlow::tab0Text(QString context)
{
    // This flow and its window may be gone when the page answers (see
    // readCurrentUser): the log asks the window for its learner only if it is there.
    const QPointer<QObject> window(&m_ws.tabs);
    try {
        co_return co_await m_ws.page.pageText(0);
    } catch (const PageError& e) {
        AppLog::instance().note(
            window.data(), QStringLiteral("%1: %2").arg(context, QString::fromUtf8(e.what())));
    }
    co_return std::nullopt;
}

QCoro::Task<bool> LoginFlow::showsLoggedInUser()
{
    const std::optional<QString> text = co_await tab0Text(QStringLiteral("logged-in user test"));
    co_return text&& showsUserGreeting(*text);
}

QCoro::Task<bool> LoginFlow::isLoggedOut()
{
    const std::optional<QString> text = co_await tab0Text(QStringLiteral("login-form test"));
    if (!text)
        co_return false;
    co_return showsLoginForm(*text);
}

bool LoginFlow::showsLoginForm(const QString& pageText)
{
    return pageText.contains(QStringLiteral("用户名"))
        && (pageText.contains(QStringLiteral("密   码")) || pageText.contains(QStringLiteral("登 录")));
}

QCoro::Task<bool> LoginFlow::readCurrentUser()
{
    // Every page load asks for the user: the window and this flow may be gone
    // by the time the page answers, and are then left alone.
    const QPointer<LoginFlow> self(this);
    const std::optional<QString> text = co_await tab0Text(QStringLiteral("reading the logged-in user"));
    if (!self || !text || !showsUserGreeting(*text))
        co_return false;
    const QString name = greetedName(*text);
    m_ws.shell.setStatusFailed(false);
    m_ws.shell.showCurrentUser(name);
    co_return !name.trimmed().isEmpty();
}

QString LoginFlow::greetedName(const QString& pageText)
{
    const QString stretch
        = textBetween(pageText, QStringLiteral("退出系统"), QStringLiteral("每年规定总学时"));
    return textBetween(stretch, QStringLiteral("欢迎您:"), QStringLiteral("个人中心"));
}

void LoginFlow::refreshCurrentUser()
{
    if (m_userRunning) {
        m_userAgain = true;
        return;
    }
    m_userRunning = true;
    Guard::detach(currentUserLoop(), QStringLiteral("getcurruser"), &m_ws.tabs);
}

QCoro::Task<> LoginFlow::currentUserLoop()
{
    const QPointer<LoginFlow> self(this);
    const FlagReset running(this, m_userRunning, [this] { emit settled(); });
    do {
        m_userAgain = false;
        co_await readCurrentUser();
    } while (self && m_userAgain);
}
