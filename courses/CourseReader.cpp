/*
 * Brings the chosen special class into tab 0 and copies its course table into the course list. A
 * full read clicks the class link in tab 0 if needed, expects the class page in tab 1, moves that
 * page's address to tab 0 and then reads names, progress and play links there. The light re-read
 * uses what tab 0 already shows. Page loads are covered by timed pauses, and exceptions during the
 * reading are logged and come back as false.
 */
#include "courses/CourseReader.h"

#include "app/AppContext.h"
#include "app/Clock.h"
#include "app/Guard.h"
#include "app/PubData.h"
#include "app/Shell.h"
#include "browser/PageBridge.h"
#include "browser/TabHost.h"
#include "courses/CourseList.h"

#include <QUrl>

namespace {

// Looked for in tab 0 before the class link is clicked and in tab 1 before its address is taken,
// so both pages must carry it.
const QString specialClassMarker()
{
    return QStringLiteral("我的专题班");
}

} // namespace

CourseReader::CourseReader(AppContext& ctx, Shell& shell, CourseList& list)
    : m_ctx(ctx), m_shell(shell), m_list(list), m_page(shell.page())
{
}

QCoro::Task<bool> CourseReader::getallKC()
{
    if (m_shell.tabs().count() < 2) {
        const bool onClassPage = co_await clickSpecialClass(10000);
        if (!onClassPage)
            co_return false;
    }
    try {
        co_return co_await enterAndRead();
    } catch (...) {
        Guard::logError(QString::fromUtf8("getallKC"), std::current_exception());
    }
    co_return false;
}

QCoro::Task<bool> CourseReader::clickSpecialClass(int waitBase)
{
    try {
        const bool leadsToClasses = co_await m_page.pageContains(0, specialClassMarker());
        if (!leadsToClasses)
            co_return false;
        const int link = co_await m_page.specialClassLink(0, m_ctx.pub.specialClassIndex);
        if (link >= 0)
            co_await m_page.clickLink(0, link);
        m_shell.setStatus(QStringLiteral("系统将进入“我的专题班“，请耐心等待。"));
        const int w = WaitTime(waitBase, 2000, m_ctx.pub.netSpeed);
        m_shell.setStatus(waitText(w));
        co_await m_ctx.clock.delay(w);
    } catch (...) {
        Guard::logError(QString::fromUtf8("getallKC: entering the special class"), std::current_exception());
    }
    // Also reached after a logged exception or when no link matched, so true does not promise a
    // second tab; enterAndRead checks the tabs itself.
    co_return true;
}

QCoro::Task<bool> CourseReader::enterAndRead()
{
    if (m_shell.tabs().count() < 2)
        co_return false;
    const bool classInTab1 = co_await m_page.pageContains(1, specialClassMarker());
    if (!classInTab1) {
        const bool onClassPage = co_await clickSpecialClass(8000);
        if (!onClassPage)
            co_return false;
    }
    // Tab 0 takes over tab 1's page by its address (the page title would lead nowhere).
    const QString address = m_shell.tabs().url(1);
    if (m_shell.tabs().count() < 2 || address.isEmpty())
        throw PageError("no second tab to take the special class from");
    m_shell.tabs().navigate(0, QUrl(address));
    const int w = WaitTime(8000, 2000, m_ctx.pub.netSpeed);
    m_shell.setStatus(QStringLiteral("系统将进入“我的专题班“，软件等待网页显示，软件暂停%1毫秒！").arg(w));
    co_await m_ctx.clock.delay(w);

    m_shell.tabs().setCurrentIndex(0);
    // Cleared only now, so that a failure while the tabs are being switched leaves the earlier
    // list as it was.
    m_list.clearNamesAndLinks();
    co_await readCourseTable(true);
    const QList<int> play = co_await m_page.playLinks(0);
    for (int number : play)
        m_list.addLink(number);
    co_return true;
}

QCoro::Task<> CourseReader::readCourseTable(bool names)
{
    const int table = co_await m_page.findCourseTable(0);
    int rows = 0;
    // Without a course table rows stays 0, which skips the loop below.
    if (table >= 0)
        rows = co_await m_shell.page().tableRowCount(0, table);
    m_list.setGridRowCount(rows);
    // Row `rows` has no first cell by definition, so the reading stops before it.
    for (int r = 2; r < rows; ++r) {
        if (names) {
            const auto name = co_await m_shell.page().tableCellText(0, table, r, 0);
            if (name) {
                m_list.addName(*name);
                // Table rows 0 and 1 are headings, so table row 5 fills grid row 3.
                m_list.setGridCell(r - 2, 0, *name);
            }
        }
        const auto progress = co_await m_shell.page().tableCellText(0, table, r, 4);
        if (progress)
            m_list.setGridCell(r - 2, 1, *progress);
    }
}

QCoro::Task<bool> CourseReader::getallKC2()
{
    try {
        const bool onClassPage = co_await m_page.pageContains(0, specialClassMarker());
        if (!onClassPage)
            co_return false;
        // Passing false adds no names, and links are not read here, so nothing has to be cleared
        // first.
        co_await readCourseTable(false);
        co_return true;
    } catch (...) {
        Guard::logError(QString::fromUtf8("getallKC2"), std::current_exception());
    }
    co_return false;
}
