#include "courses/ClassCourseReader.h"

#include "browser/PageBridge.h"
#include "browser/TabHost.h"
#include "core/Guard.h"
#include "core/NetworkWait.h"
#include "core/Shell.h"
#include "courses/CourseList.h"
#include "courses/StudySession.h"

#include <QUrl>

namespace {

const QString specialClassMarker()
{
    return QStringLiteral("我的专题班");
}

} // namespace

ClassCourseReader::ClassCourseReader(Workspace workspace, const StudySession& session, CourseList& list)
    : m_ws(workspace)
    , m_session(session)
    , m_list(list)
    , m_page(workspace.page)
{
}

QCoro::Task<bool> ClassCourseReader::readClassCourseList()
{
    m_classesListed.reset();
    if (m_ws.tabs.count() < 2) {
        const bool onClassPage = co_await clickSpecialClass(10000);
        if (!onClassPage)
            co_return false;
    }
    try {
        co_return co_await enterAndRead();
    } catch (const PageError&) {
        Guard::logError(QString::fromUtf8("getallKC"), std::current_exception(), &m_ws.tabs);
    }
    co_return false;
}

QCoro::Task<bool> ClassCourseReader::clickSpecialClass(int waitBase)
{
    try {
        const bool leadsToClasses = co_await m_page.pageContains(0, specialClassMarker());
        if (!leadsToClasses)
            co_return false;
        const int link = co_await m_page.specialClassLink(0, m_session.specialClassIndex);
        const std::unique_ptr<LoadWatch> classPage = m_ws.tabs.watchLoad(0);
        if (link >= 0) {
            co_await m_page.clickLink(0, link);
        } else {
            const int listed = co_await m_page.specialClassCount(0);
            m_classesListed = listed;
        }
        m_ws.shell.setStatus(
            QStringLiteral(QT_TRANSLATE_NOOP("Log", "系统将进入“我的专题班“，请耐心等待。")));
        co_await m_ws.waits.announceAndWait(waitBase);
        // The fixed wait suits a good day; on a busy machine the class page may still be arriving.
        if (link >= 0)
            co_await classPage->finished(TabHost::kLateLoadBoundMs);
    } catch (const PageError&) {
        Guard::logError(
            QString::fromUtf8("getallKC: entering the special class"), std::current_exception(), &m_ws.tabs);
    }
    co_return true;
}

QCoro::Task<bool> ClassCourseReader::enterAndRead()
{
    if (m_ws.tabs.count() < 2)
        co_return false;
    const bool classInTab1 = co_await m_page.pageContains(1, specialClassMarker());
    if (!classInTab1) {
        const bool onClassPage = co_await clickSpecialClass(8000);
        if (!onClassPage)
            co_return false;
    }
    // Tab 0 takes over tab 1's page by its address (the page title would lead nowhere).
    const QString address = m_ws.tabs.url(1);
    if (m_ws.tabs.count() < 2 || address.isEmpty())
        throw PageError("no second tab to take the special class from");
    const std::unique_ptr<LoadWatch> classPage = m_ws.tabs.watchLoad(0);
    m_ws.tabs.navigate(0, QUrl(address));
    co_await m_ws.waits.announceAndWait(
        8000, QStringLiteral(QT_TRANSLATE_NOOP("Log", "系统将进入“我的专题班“，")));
    co_await classPage->finished(TabHost::kLateLoadBoundMs);

    m_ws.tabs.setCurrentIndex(0);
    m_list.clearNamesAndLinks();
    co_await readCourseTable(true);
    const QList<int> play = co_await m_page.playLinks(0);
    for (int number : play)
        m_list.addLink(number);
    co_return true;
}

QCoro::Task<> ClassCourseReader::readCourseTable(bool names)
{
    const int table = co_await m_page.findCourseTable(0);
    int rows = 0;
    if (table >= 0)
        rows = co_await m_ws.page.tableRowCount(0, table);
    m_list.setGridRowCount(rows);
    // Row `rows` has no first cell by definition, so the reading stops before it.
    for (int r = 2; r < rows; ++r) {
        if (names) {
            const auto name = co_await m_ws.page.tableCellText(0, table, r, 0);
            if (name) {
                m_list.addName(*name);
                m_list.setGridCell(r - 2, 0, *name);
            }
        }
        const auto progress = co_await m_ws.page.tableCellText(0, table, r, 4);
        if (progress)
            m_list.setGridCell(r - 2, 1, *progress);
    }
}

QCoro::Task<bool> ClassCourseReader::rereadProgress()
{
    try {
        const bool onClassPage = co_await m_page.pageContains(0, specialClassMarker());
        if (!onClassPage)
            co_return false;
        co_await readCourseTable(false);
        co_return true;
    } catch (const PageError&) {
        Guard::logError(QString::fromUtf8("getallKC2"), std::current_exception(), &m_ws.tabs);
    }
    co_return false;
}
