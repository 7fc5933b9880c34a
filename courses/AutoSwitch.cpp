#include "courses/AutoSwitch.h"

#include "app/AppContext.h"
#include "app/Clock.h"
#include "app/Guard.h"
#include "app/PubData.h"
#include "app/Shell.h"
#include "app/StudyPanel.h"
#include "browser/PageBridge.h"
#include "browser/TabHost.h"
#include "browser/TextHelpers.h"
#include "courses/CourseList.h"
#include "courses/CourseReader.h"
#include "courses/CourseSelectDialog.h"
#include "courses/NetSpeedDialog.h"
#include "courses/PlayerMonitor.h"
#include "courses/PlayerStarter.h"
#include "courses/SpecialClassDialog.h"
#include "courses/StudyCycle.h"

AutoSwitch::AutoSwitch(AppContext& ctx, Shell& shell, CourseList& list, CourseDialogs dialogs, CourseReader& reader,
                       PlayerStarter& starter, StudyCycle& cycle, PlayerMonitor& monitor)
    : m_ctx(ctx), m_shell(shell), m_list(list), m_dialogs(dialogs), m_reader(reader), m_starter(starter),
      m_cycle(cycle), m_monitor(monitor), m_page(shell.page())
{
}

QCoro::Task<> AutoSwitch::message(QString text)
{
    co_await m_shell.message(QMessageBox::NoIcon, text);
}

// ---- auto-switch 1

QCoro::Task<bool> AutoSwitch::Btn_cdfkClick()
{
    m_shell.setStatusFailed(false);
    m_shell.setButtonsEnabled(false);
    m_monitor.setRunning(false);
    m_cycle.switchOff();
    m_ctx.pub.studyMode = 1;
    // GCC 12 cannot resume a co_await inside ||, && or ?: reliably: each stands alone.
    const bool pageRefused = co_await mode1PageRefused();
    if (pageRefused)
        co_return false;
    const bool noCourse = co_await mode1NoCourse();
    if (noCourse)
        co_return false;
    m_shell.tabs().closexxClick();
    co_await m_dialogs.netSpeed.ask(m_answers);
    const bool opened = co_await mode1Open();
    if (!opened)
        co_return false;
    m_shell.setStatus(QStringLiteral("系统已进入自动换课1学习所有“未完成课程”的模式。"));
    m_ctx.pub.studyMode = 1;
    m_shell.setButtonsEnabled(true);
    m_cycle.switchOn();
    m_shell.studyPanel().setSeconds(0);
    m_monitor.setRunning(true);
    co_return true;
}

QCoro::Task<> AutoSwitch::refuseMode1(QString message, QString status)
{
    co_await this->message(message);
    m_shell.setStatus(status);
    m_ctx.pub.studyMode = 0;
    m_shell.setButtonsEnabled(true);
    m_monitor.setRunning(true);
    m_cycle.switchOff();
}

QCoro::Task<bool> AutoSwitch::mode1PageRefused()
{
    std::optional<QString> text;
    try {
        text = co_await m_shell.page().pageText(0);
    } catch (...) {
        Guard::logError(QString::fromUtf8("Btn_cdfkClick: page check"), std::current_exception());
    }
    // Without a document the check is skipped, as the page may still be on its way.
    if (!text || (text->contains(QStringLiteral("课件名称")) && text->contains(QStringLiteral("学习进度"))
                  && text->contains(QStringLiteral("播放"))))
        co_return false;
    co_await refuseMode1(QStringLiteral("当前页面没有在有课程选择的页面，请先进入有课程选择的页面。"),
                         QStringLiteral("当前页面没有在有课程选择的页面，请先进入有课程选择的页面，再使用自动换课功能。"));
    co_return true;
}

QCoro::Task<bool> AutoSwitch::mode1NoCourse()
{
    int rows = -1;
    try {
        const int table = co_await m_page.findCourseTable(0);
        rows = 0;
        if (table >= 0)
            rows = co_await m_shell.page().tableRowCount(0, table);
        if (rows > 1) {
            const QString name = co_await m_page.cellText(0, table, 2, 0);
            m_shell.studyPanel().setCourseName(name);
            m_ctx.pub.curCourseName = name;
            m_ctx.pub.lastProgress = co_await m_page.cellText(0, table, 2, 4);
        }
    } catch (...) {
        Guard::logError(QString::fromUtf8("Btn_cdfkClick: first course"), std::current_exception());
    }
    if (rows < 0 || rows > 1)
        co_return false;
    const QString text = QStringLiteral("当前“未完成课程”中没有课程要学习，请查一下是不是全部学完了。");
    co_await refuseMode1(text, text);
    co_return true;
}

QCoro::Task<bool> AutoSwitch::mode1Open()
{
    try {
        const QList<int> play = co_await m_page.playLinks(0);
        if (!play.isEmpty()) {
            co_await m_page.clickLink(0, play.first());
            m_shell.setStatus(QStringLiteral("软件暂停10秒，请耐心等候。"));
            co_await m_ctx.clock.delay(10000);
        }
        co_await m_starter.StartKC();
        co_return true;
    } catch (...) {
        Guard::logError(QString::fromUtf8("Btn_cdfkClick: opening the course"), std::current_exception());
    }
    co_await refuseMode1(QStringLiteral("当前页面没有在“未完成课程”选择的页面，请先进入有课程选择的页面。"),
                         QStringLiteral("当前页面没有在“未完成课程”选择的页面，请先进入有课程选择的页面，再使用自动换课功能。"));
    co_return false;
}

// ---- auto-switch 2

QCoro::Task<bool> AutoSwitch::BitBtn2Click()
{
    m_shell.setStatusFailed(false);
    m_shell.setButtonsEnabled(false);
    m_ctx.pub.studyMode = 2;
    co_await m_dialogs.specialClass.ask(m_answers);
    const bool listRead = co_await m_reader.getallKC();
    if (!listRead)
        co_return co_await mode2Refused(QStringLiteral(
            "读取“我的专题班”课程相关信息失败。第一个网页标签必须在有课程列表的页面（看看教程），之后再使用此功能。"));
    const bool confirmed = co_await m_dialogs.courses.ask(m_answers);
    if (!confirmed)
        co_return co_await mode2Cancelled();
    if (m_list.count() == 0)
        co_return co_await mode2Refused(QStringLiteral("没有课程可学习！"));
    co_await m_dialogs.netSpeed.ask(m_answers);

    int link = -1;
    bool failed = false;
    try {
        link = co_await mode2OpenFirst();
    } catch (...) {
        Guard::logError(QString::fromUtf8("BitBtn2Click: first course"), std::current_exception());
        failed = true;
    }
    if (failed) {
        m_shell.setButtonsEnabled(true);
        co_await message(QStringLiteral("自动选择课程学习失败。"));
        m_shell.setStatusFailed(true);
        m_shell.setStatus(QStringLiteral("自动选择课程学习失败。"));
        m_ctx.pub.studyMode = 0;
        co_return false;
    }
    if (link < 0) {
        co_await message(QStringLiteral("您选定的所有课都已全部到100%"));
        m_shell.setStatus(QStringLiteral("您选定的所有课都已全部到100%。"));
        m_shell.setButtonsEnabled(true);
        m_ctx.pub.studyMode = 0;
        co_return false;
    }
    m_shell.setButtonsEnabled(true);
    m_shell.studyPanel().setSeconds(0);
    m_cycle.switchOn();
    co_return true;
}

QCoro::Task<bool> AutoSwitch::mode2Refused(QString message)
{
    m_shell.setButtonsEnabled(true);
    co_await this->message(message);
    m_ctx.pub.studyMode = 0;
    co_return false;
}

QCoro::Task<bool> AutoSwitch::mode2Cancelled()
{
    const QString text = QStringLiteral("您已取消了自动换课模式。");
    co_await m_shell.message(QMessageBox::Information, text);
    m_shell.setStatus(text);
    m_shell.setButtonsEnabled(true);
    m_ctx.pub.studyMode = 0;
    co_return false;
}

QCoro::Task<int> AutoSwitch::mode2OpenFirst()
{
    PubData& pub = m_ctx.pub;
    for (int i = 0; i < m_list.count(); ++i) {
        if (!m_list.isTicked(i))
            continue;
        pub.courseIndex = i;
        const QString progress = m_list.gridCell(i, 1);
        if (trimControl(progress) == QLatin1String("100%"))
            continue;
        const int link = m_list.linkNumber(i);
        co_await m_page.requireLink(0, link);
        bool opened = true;
        try {
            co_await m_page.clickLink(0, link);
            const QString name = m_list.gridCell(pub.courseIndex, 0);
            m_shell.studyPanel().setCourseName(name);
            pub.curCourseName = name;
            pub.lastProgress = progress;
            co_await m_ctx.clock.delay(10000);
        } catch (...) {
            Guard::logError(QString::fromUtf8("BitBtn2Click: opening the course"), std::current_exception());
            opened = false;
        }
        if (!opened)
            co_await m_ctx.clock.delay(1000);
        co_await m_starter.StartKC();
        co_return link;
    }
    co_return -1;
}
