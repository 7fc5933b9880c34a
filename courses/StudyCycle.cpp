#include "courses/StudyCycle.h"

#include "app/AppContext.h"
#include "app/AppLog.h"
#include "app/Clock.h"
#include "app/Guard.h"
#include "app/PubData.h"
#include "app/Settings.h"
#include "app/Shell.h"
#include "app/StudyPanel.h"
#include "browser/PageBridge.h"
#include "browser/TabHost.h"
#include "browser/TextHelpers.h"
#include "courses/CourseList.h"
#include "courses/CourseReader.h"
#include "courses/PlayerStarter.h"
#include "portal/LoginFlow.h"

#include <QUrl>

namespace {

const QString stalledText()
{
    return QStringLiteral("学习进度没有增加，软件尝试关闭并重新进入学习。");
}
const QString reopenedText()
{
    return QStringLiteral("学习进度没有增加，软件尝试关闭并重新进入学习成功。");
}
const QString reopenFailedText()
{
    return QStringLiteral("学习进度没有增加，软件尝试关闭并重新进入学习失败,等待下一次尝试换课。");
}

void logError(const char* context)
{
    Guard::logError(QString::fromUtf8(context), std::current_exception());
}

} // namespace

StudyCycle::StudyCycle(AppContext& ctx, Shell& shell, LoginFlow& login, CourseList& list, CourseReader& reader,
                       PlayerStarter& starter, QObject* parent)
    : QObject(parent), m_ctx(ctx), m_shell(shell), m_login(login), m_list(list), m_reader(reader),
      m_starter(starter), m_page(shell.page())
{
    m_timer.setObjectName(QStringLiteral("FKTimer"));
    m_timer.setParent(this);
    m_timer.setInterval(ctx.clock.scaled(IntervalMs));
    // A coarse timer may stretch a scaled interval by 5%, which adds up over a long run.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &StudyCycle::onTimer);
}

void StudyCycle::switchOn()
{
    if (!m_timer.isActive())
        m_timer.start();
}

void StudyCycle::switchOff()
{
    m_timer.stop();
}

void StudyCycle::onTimer()
{
    if (m_busy) {
        // Ticks share the tabs and the run state: one that falls due during a long tick is dropped.
        AppLog::instance().note(QStringLiteral("FKTimerTimer: tick skipped, the previous tick is still running"));
        return;
    }
    Guard::detach(FKTimerTimer(), QStringLiteral("FKTimerTimer"));
}

QCoro::Task<> StudyCycle::FKTimerTimer()
{
    if (m_busy)
        co_return;
    m_busy = true;
    try {
        co_await runTick();
    } catch (...) {
        logError("FKTimerTimer");
    }
    m_busy = false;
}

QCoro::Task<> StudyCycle::runTick()
{
    if (m_ctx.pub.studyMode == 1)
        co_await mode1Tick();
    else if (m_ctx.pub.studyMode == 2)
        co_await mode2Tick();
}

void StudyCycle::status(const QString& text)
{
    m_shell.setStatus(text);
}

void StudyCycle::failed(bool red)
{
    m_shell.setStatusFailed(red);
}

QCoro::Task<bool> StudyCycle::stepA(int mode)
{
    QString courseList;
    bool reloginRan = false;
    try {
        courseList = m_shell.tabs().url(0);
        m_shell.tabs().setCurrentIndex(0);
        status(QStringLiteral("刷新第一页面的选课页面，暂停60秒，请耐心等候。"));
        m_shell.tabs().reload(0);
        co_await m_ctx.clock.delay(60000);
        const bool loggedOut = co_await m_login.CheckReLog();
        if (!loggedOut)
            co_return true;
        status(QStringLiteral("用户被退出，软件尝试重新自动登陆，请耐心等候。"));
        co_await m_ctx.clock.delay(1000);
        m_shell.tabs().closexxClick();
        reloginRan = true;
        const bool loggedIn = co_await m_login.ReLogin();
        if (!loggedIn) {
            failed(true);
            status(QStringLiteral("用户被退出，软件尝试重新自动登陆失败。等待下一次自动登陆。"));
            m_shell.tabs().navigate(0, QUrl(m_ctx.settings.portalLoginUrl()));
            co_return false;
        }
        reloginRan = false;
        returnToCourseList(courseList);
        const int w = WaitTime(mode == 1 ? 10000 : 18000, 2000, m_ctx.pub.netSpeed);
        status(mode == 1 ? QStringLiteral("用户被退出，软件重新自动登陆成功，") + waitText(w) : waitText(w));
        co_await m_ctx.clock.delay(w);
    } catch (...) {
        logError("FKTimerTimer: reload and login check");
    }
    // A re-login that broke off (mode 2: the class opened no tab) leaves tab 0 elsewhere.
    if (reloginRan && returnToCourseList(courseList)) {
        const int w = WaitTime(8000, 2000, m_ctx.pub.netSpeed);
        status(waitText(w));
        co_await m_ctx.clock.delay(w);
    }
    co_return true;
}

bool StudyCycle::returnToCourseList(const QString& address)
{
    // The login ends on the portal's home page; the cycle reads its courses from the list it was on.
    if (address.isEmpty() || m_shell.tabs().url(0) == address)
        return false;
    m_shell.tabs().navigate(0, QUrl(address));
    return true;
}

// ---- auto-switch 1: the first row of the unfinished courses is the course to study

QCoro::Task<> StudyCycle::mode1Tick()
{
    const bool goOn = co_await stepA(1);
    if (!goOn)
        co_return;
    const int table = co_await m_page.findCourseTable(0);
    int rows = 0;
    try {
        if (table >= 0)
            rows = co_await m_shell.page().tableRowCount(0, table);
    } catch (...) {
        logError("FKTimerTimer: counting the course rows");
        failed(true);
        status(QStringLiteral("自动换课时刷新读取课程信息出现异常出错。等待下一次自动换课。"));
        co_return;
    }
    if (rows <= 1) {
        co_await lastKC();
        m_shell.tabs().closexxClick();
        co_return;
    }
    bool tickEnds = false;
    try {
        tickEnds = co_await mode1Current(table);
    } catch (...) {
        logError("FKTimerTimer: reading the first course");
    }
    if (tickEnds)
        co_return;
    const bool opened = co_await mode1OpenFirst();
    if (!opened)
        co_return;
    failed(false);
    status(QStringLiteral("自动换课成功。"));
}

QCoro::Task<bool> StudyCycle::mode1Current(int table)
{
    const QString name = co_await m_page.cellText(0, table, 2, 0);
    const QString progress = co_await m_page.cellText(0, table, 2, 4);
    PubData& pub = m_ctx.pub;
    if (name == pub.curCourseName && m_shell.tabs().count() >= 2) {
        if (progress != pub.lastProgress) {
            status(QStringLiteral("继续学习中。"));
            pub.lastProgress = progress;
            m_shell.tabs().setCurrentIndex(1);
        } else {
            co_await mode1Reopen();
        }
        co_return true;
    }
    status(QStringLiteral("开始自动换课。"));
    m_shell.tabs().closexxClick();
    m_shell.studyPanel().setCourseName(name);
    pub.curCourseName = name;
    pub.lastProgress = progress;
    m_shell.studyPanel().setSeconds(0);
    co_return false;
}

QCoro::Task<> StudyCycle::mode1Reopen()
{
    status(stalledText());
    co_await m_ctx.clock.delay(1000);
    m_shell.tabs().closexxClick();
    bool ok = true;
    try {
        const QList<int> play = co_await m_page.playLinks(0);
        if (!play.isEmpty()) {
            co_await m_page.clickLink(0, play.first());
            status(QStringLiteral("软件暂停10秒，请耐心等候。"));
            co_await m_ctx.clock.delay(10000);
        }
        co_await m_starter.StartKC();
    } catch (...) {
        logError("FKTimerTimer: reopening the course");
        ok = false;
    }
    status(ok ? reopenedText() : reopenFailedText());
}

QCoro::Task<bool> StudyCycle::mode1OpenFirst()
{
    try {
        const QList<int> play = co_await m_page.playLinks(0);
        if (!play.isEmpty()) {
            co_await m_page.clickLink(0, play.first());
            const int w = WaitTime(12000, 2000, m_ctx.pub.netSpeed);
            status(waitText(w));
            co_await m_ctx.clock.delay(w);
        }
        co_await m_starter.StartKC();
        co_return true;
    } catch (...) {
        logError("FKTimerTimer: opening the course");
    }
    failed(true);
    status(QStringLiteral("自动换课出现异常错误，自动换课失败。等待下一次自动换课"));
    co_return false;
}

QCoro::Task<> StudyCycle::lastKC()
{
    failed(true);
    status(QStringLiteral("已经是最后一门课程了，自动换课程失败！"));
    m_ctx.pub.studyMode = 0;
    failed(true);
    m_shell.studyPanel().hide();
    status(QStringLiteral("已超过规定学习时间，停止挂机。"));
    if (m_shell.tabs().count() == 2)
        m_shell.tabs().closexxClick();
    co_await m_ctx.clock.delay(1000);
    emit runEnded();
}

// ---- auto-switch 2: the ticked courses of the special class, in list order

QCoro::Task<> StudyCycle::mode2Tick()
{
    const bool goOn = co_await stepA(2);
    if (!goOn)
        co_return;
    const bool reread = co_await m_reader.getallKC2();
    if (!reread) {
        status(QStringLiteral("学习专题班课程时读取课程列表失败。"));
        co_return;
    }
    try {
        co_await mode2Courses();
    } catch (...) {
        logError("FKTimerTimer: choosing the special-class course");
    }
}

QCoro::Task<> StudyCycle::mode2Courses()
{
    PubData& pub = m_ctx.pub;
    const int next = m_list.nextUnfinished(pub.courseIndex);
    if (next < 0) {
        emit runEnded();
        co_return;
    }
    const QString progress = m_list.gridCell(next, 1);
    if (next == pub.courseIndex && m_shell.tabs().count() >= 2) {
        if (progress != pub.lastProgress) {
            status(QStringLiteral("课程未完，继续学习。"));
            pub.lastProgress = progress;
            co_return;
        }
        co_await mode2Reopen(next);
    }
    co_await mode2Open(next, progress);
}

QCoro::Task<> StudyCycle::mode2Reopen(int index)
{
    status(stalledText());
    co_await m_ctx.clock.delay(1000);
    m_shell.tabs().closexxClick();
    const int link = m_list.linkNumber(index);
    co_await m_page.requireLink(0, link);
    bool ok = true;
    try {
        co_await m_page.clickLink(0, link);
        m_shell.studyPanel().setCourseName(m_list.gridCell(m_ctx.pub.courseIndex, 0));
        const int w = WaitTime(8000, 2000, m_ctx.pub.netSpeed);
        status(waitText(w));
        co_await m_ctx.clock.delay(w);
    } catch (...) {
        logError("FKTimerTimer: reopening the special-class course");
        ok = false;
    }
    if (!ok) {
        status(reopenFailedText());
        co_await m_ctx.clock.delay(1000);
    }
    co_await m_starter.StartKC();
    status(reopenedText());
}

QCoro::Task<> StudyCycle::mode2Open(int index, QString progress)
{
    m_ctx.pub.courseIndex = index;
    const int link = m_list.linkNumber(index);
    co_await m_page.requireLink(0, link);
    bool ok = true;
    try {
        co_await m_page.clickLink(0, link);
        m_shell.studyPanel().setCourseName(m_list.gridCell(m_ctx.pub.courseIndex, 0));
        m_ctx.pub.lastProgress = progress;
        const int w = WaitTime(8000, 2000, m_ctx.pub.netSpeed);
        status(waitText(w));
        co_await m_ctx.clock.delay(w);
    } catch (...) {
        logError("FKTimerTimer: opening the special-class course");
        ok = false;
    }
    if (!ok)
        co_await m_ctx.clock.delay(1000);
    co_await m_starter.StartKC();
    m_shell.studyPanel().setSeconds(0);
}
