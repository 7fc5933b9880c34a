#include "portal/LoginFlow.h"

#include "app/AppContext.h"
#include "app/AppLog.h"
#include "app/Clock.h"
#include "app/Guard.h"
#include "app/PubData.h"
#include "app/Shell.h"
#include "browser/PageBridge.h"
#include "browser/TabHost.h"
#include "browser/TextHelpers.h"
#include "portal/PageLoadWait.h"
#include "store/LearnerStore.h"

#include <QUrl>

#include <stdexcept>

namespace {

const QString kDbFailed = QStringLiteral("自动登陆失败！原因：系统连接数据库时出错!");
const QString kOpening = QStringLiteral("自动登陆中，请耐心等候！正在打开您的学习登陆网页，有点慢。");
const QString kNetFailed = QStringLiteral("自动登陆失败！原因：网络出错，请检查网络！");
const QString kOpenError = QStringLiteral("一键登陆出现异常出错，自动登陆失败！");
const QString kFilling
    = QStringLiteral("自动登陆中，请耐心等候！正在自动填写您的帐号、密码及自动获取验证码。");
const QString kRetrying = QStringLiteral("第一次自动登陆失败！正在尝试第2次自动登陆，请耐心等候。");
const QString kStillShownText = QStringLiteral("自动登陆失败！没有进入课程列表，可能原因：“学员管理”中的学员"
                                               "信息不对或软件识别出的验证码不对， 错误代号：1-7");
const QString kNoPrefix;
const QString kClassReentry = QStringLiteral("帐号被退出前学习专题班，重新登陆后自动进入专题班，");

QString noFieldsMessage(const QString& learnerName, const QString& portalName)
{
    return QStringLiteral("找不到登陆口！！！！！自动登陆失败！。可能的原因：系统中学员：") + learnerName
        + QStringLiteral("  的登陆网址不是") + portalName
        + QStringLiteral("的登陆前有登陆口的那个网址 或有学员帐号已在软件中登陆。错误代号：1-1");
}

QString asciiLower(QString text)
{
    for (QChar& c : text) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return text;
}

// Resets a flag when the coroutine frame that owns it ends, however it ends.
struct FlagReset {
    bool& flag;
    ~FlagReset() { flag = false; }
};

} // namespace

LoginFlow::LoginFlow(AppContext& ctx, Shell& shell, QObject* parent)
    : QObject(parent)
    , m_ctx(ctx)
    , m_shell(shell)
{
    // A tab 0 load that ends in an error page still "finishes"; the login
    // must see that as the network failure it is.
    connect(&m_shell.tabs(), &TabHost::loadFinished, this, [this](int index, bool ok) {
        if (index == 0)
            m_tab0LoadFailed = !ok;
    });
}

QString LoginFlow::portalName()
{
    return QStringLiteral("Veltrano");
}

QString LoginFlow::loginAddress(const QString& stored)
{
    return asciiLower(stored).trimmed();
}

bool LoginFlow::readLearner(const QString& name, Learner& out)
{
    return m_ctx.store.find(name, out) == StoreStatus::Ok;
}

QCoro::Task<bool> LoginFlow::OneKeyLog(QString username)
{
    Learner learner;
    if (!readLearner(username, learner)) {
        m_shell.setStatus(kDbFailed);
        co_return false;
    }
    const QString address = loginAddress(learner.url);
    const QString account = learner.account.trimmed();
    const QString password = learner.password.trimmed();
    const int code = co_await loginSequence(username, address, account, password);
    if (code != kDone)
        co_return false;
    m_ctx.pub.curLearner = username;
    co_return true;
}

QCoro::Task<int> LoginFlow::loginSequence(
    QString learnerName, QString address, QString account, QString password)
{
    const bool opened = co_await openLoginPage(address);
    if (!opened)
        co_return kPageFailed;
    m_shell.setStatus(kFilling);
    const int first = co_await D_oneKegLog(learnerName, account, password, portalName());
    if (first == kDone)
        co_return kDone;

    m_shell.setStatus(kRetrying);
    co_await m_ctx.clock.delay(1000);
    m_ctx.pub.pageLoaded = true;
    // A reload would send the refused form, password and all, once more; the
    // address is loaded afresh instead.
    m_shell.tabs().navigate(0, QUrl(m_shell.tabs().url(0)));
    co_await announcedWait(kNoPrefix, 8000);
    const int second = co_await D_oneKegLog(learnerName, account, password, portalName());
    co_return second;
}

QCoro::Task<bool> LoginFlow::openLoginPage(QString address)
{
    try {
        m_shell.tabs().stop(0);
        co_await m_ctx.clock.delay(500);
        m_shell.setStatus(kOpening);
        if (asciiLower(m_shell.tabs().url(0)) != address) {
            m_ctx.pub.pageLoaded = false;
            m_tab0LoadFailed = false;
            m_shell.tabs().navigate(0, QUrl::fromUserInput(address));
            const bool loaded = co_await PageLoadWait::untilLoaded(m_ctx);
            if (!loaded || m_tab0LoadFailed) {
                if (!loaded)
                    AppLog::instance().note(QStringLiteral("login page did not load within the page wait"));
                m_shell.setStatus(kNetFailed);
                co_return false;
            }
        }
        const bool hasDocument = co_await tab0HasDocument();
        if (!hasDocument) {
            m_shell.setStatus(kNetFailed);
            co_return false;
        }
    } catch (const std::exception& e) {
        AppLog::instance().note(
            QStringLiteral("opening the login page: %1").arg(QString::fromUtf8(e.what())));
        m_shell.setStatus(kOpenError);
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> LoginFlow::tab0HasDocument()
{
    const auto source = co_await m_shell.page().pageSource(0);
    co_return source.has_value();
}

QCoro::Task<int> LoginFlow::D_oneKegLog(
    QString learnerName, QString account, QString password, QString portalName)
{
    bool filled = false;
    try {
        filled = co_await m_shell.page().setInputValue(0, QStringLiteral("loginName"), account);
        if (filled)
            filled = co_await m_shell.page().setInputValue(0, QStringLiteral("pass"), password);
    } catch (const PageError&) {
        // The error text is not logged: it could echo what was being written.
        AppLog::instance().note(QStringLiteral("the page did not answer while the login form was filled"));
        filled = false;
    }
    if (!filled) {
        m_shell.setStatus(noFieldsMessage(learnerName, portalName));
        co_return kNoFields;
    }

    try {
        m_shell.tabs().stop(0);
        co_await m_ctx.clock.delay(200);
        co_await m_shell.page().submitForm(0, QStringLiteral("loginForm"));
    } catch (const PageError&) {
        // A submit that navigates away may leave the call unanswered; the
        // form test below decides.
    }
    co_await m_ctx.clock.delay(WaitTime(6000, 2000, m_ctx.pub.netSpeed));
    const bool formStillShown = co_await CheckReLog();
    if (formStillShown) {
        m_shell.setStatus(kStillShownText);
        co_return kFormStillShown;
    }
    co_return kDone;
}

QCoro::Task<bool> LoginFlow::CheckReLog()
{
    std::optional<QString> text;
    try {
        text = co_await m_shell.page().pageText(0);
    } catch (const PageError& e) {
        AppLog::instance().note(QStringLiteral("login-form test: %1").arg(QString::fromUtf8(e.what())));
        co_return false;
    }
    if (!text)
        co_return false;
    co_return text->contains(QStringLiteral("用户名"))
        && (text->contains(QStringLiteral("密   码")) || text->contains(QStringLiteral("登 录")));
}

QCoro::Task<bool> LoginFlow::getcurruser()
{
    std::optional<QString> text;
    try {
        text = co_await m_shell.page().pageText(0);
    } catch (const PageError& e) {
        AppLog::instance().note(
            QStringLiteral("reading the logged-in user: %1").arg(QString::fromUtf8(e.what())));
        co_return false;
    }
    if (!text || !text->contains(QStringLiteral("退出系统")) || !text->contains(QStringLiteral("个人中心")))
        co_return false;
    const QString stretch = TextBetween(*text, QStringLiteral("退出系统"), QStringLiteral("每年规定总学时"));
    const QString name = TextBetween(stretch, QStringLiteral("欢迎您:"), QStringLiteral("个人中心"));
    m_shell.setStatusFailed(false);
    m_shell.showCurrentUser(name);
    co_return !name.trimmed().isEmpty();
}

void LoginFlow::refreshCurrentUser()
{
    if (m_userRunning) {
        m_userAgain = true;
        return;
    }
    m_userRunning = true;
    Guard::detach(currentUserLoop(), QStringLiteral("getcurruser"));
}

QCoro::Task<> LoginFlow::currentUserLoop()
{
    FlagReset running { m_userRunning };
    do {
        m_userAgain = false;
        co_await getcurruser();
    } while (m_userAgain);
}

QCoro::Task<bool> LoginFlow::ReLogin()
{
    const QString name = m_ctx.pub.curLearner;
    Learner learner;
    if (!readLearner(name, learner)) {
        m_shell.setStatus(kDbFailed);
        co_return false;
    }
    const QString address = loginAddress(learner.url);
    const QString account = learner.account.trimmed();
    const QString password = learner.password.trimmed();
    const int code = co_await loginSequence(name, address, account, password);
    if (code == kPageFailed)
        co_return false;
    const bool result = code == kDone;
    co_await announcedWait(kNoPrefix, 4000);
    if (m_ctx.pub.studyMode != 2)
        co_return result;

    std::optional<QString> text;
    try {
        text = co_await m_shell.page().pageText(0);
    } catch (const PageError& e) {
        AppLog::instance().note(
            QStringLiteral("re-login, special class: %1").arg(QString::fromUtf8(e.what())));
    }
    if (text && !text->contains(QStringLiteral("我的专题班")))
        co_return result;
    if (text)
        co_await reenterSpecialClass();
    co_await takeSecondTabIntoFirst();
    co_return result;
}

QCoro::Task<> LoginFlow::reenterSpecialClass()
{
    try {
        const auto links = co_await m_shell.page().links(0);
        const int wanted = m_ctx.pub.specialClassIndex + 2;
        int count = 0;
        for (int i = 0; links && i < links->size(); ++i) {
            if (links->at(i).text == QStringLiteral("进入") && ++count == wanted) {
                const FramePath topDocument;
                const bool clicked = co_await m_shell.page().clickLink(0, topDocument, i);
                AppLog::instance().note(QStringLiteral("re-login: link %1 (enter link %2) %3")
                                            .arg(i)
                                            .arg(count)
                                            .arg(clicked ? "clicked" : "gone"));
                break;
            }
        }
        co_await announcedWait(kClassReentry, 8000);
    } catch (const PageError& e) {
        AppLog::instance().note(
            QStringLiteral("re-login, special class: %1").arg(QString::fromUtf8(e.what())));
    }
}

QCoro::Task<> LoginFlow::takeSecondTabIntoFirst()
{
    if (m_shell.tabs().count() < 2)
        throw std::runtime_error("re-login: the special class opened no second tab");
    // The second tab's address, not its title: tab 0 is to show the same page.
    m_shell.tabs().navigate(0, QUrl(m_shell.tabs().url(1)));
    co_await announcedWait(kNoPrefix, 4000);
    m_shell.tabs().closexxClick();
}

QCoro::Task<> LoginFlow::announcedWait(QString prefix, int base)
{
    const int ms = WaitTime(base, 2000, m_ctx.pub.netSpeed);
    m_shell.setStatus(prefix + waitText(ms));
    co_await m_ctx.clock.delay(ms);
}
