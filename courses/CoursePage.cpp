/*
 * Finds the course table, the play links and the special-class links of portal pages, either live
 * through the bridge or, in the static functions, over data already in hand. The link functions
 * fetch a tab's links and work with positions in that list, so a number goes stale once the page
 * changes. A tab that yields no links or text raises PageError, while the table search answers -1.
 */
#include "courses/CoursePage.h"

#include "browser/PageBridge.h"
#include "core/TextHelpers.h"

#include <algorithm>

namespace {

const QString kCourseTableHeading = QStringLiteral("课件名称");

PageError noDocument(int tab)
{
    return PageError("tab " + std::to_string(tab) + " has no document");
}

} // namespace

CoursePage::CoursePage(PageBridge& bridge)
    : m_bridge(bridge)
{
}

// Reads one cell per table and stops at the first match; a table without that cell is passed over.
// Only PageError is turned into -1, so other exceptions reach the caller.
QCoro::Task<int> CoursePage::findCourseTable(int tab)
{
    try {
        const int tables = co_await m_bridge.tableCount(tab);
        for (int i = 0; i < tables; ++i) {
            const auto heading = co_await m_bridge.tableCellText(tab, i, 1, 0);
            if (heading && *heading == kCourseTableHeading)
                co_return i;
        }
    } catch (const PageError&) {
        // The page went away during the search: no course table on it.
    }
    co_return -1;
}

int CoursePage::courseTableIn(const QList<QList<QStringList>>& tables)
{
    for (int i = 0; i < tables.size(); ++i) {
        const QList<QStringList>& rows = tables.at(i);
        // The size checks must come first: a one-row table or an empty second row has no element
        // to read.
        if (rows.size() > 1 && !rows.at(1).isEmpty() && trimControl(rows.at(1).at(0)) == kCourseTableHeading)
            return i;
    }
    return -1;
}

int CoursePage::rowCountIn(const QList<QStringList>& table)
{
    int n = 0;
    // Counting ends at the first empty row, so rows of 5, 5, 0 and 5 cells give 2.
    while (n < table.size() && !table.at(n).isEmpty())
        ++n;
    return n;
}

QCoro::Task<QString> CoursePage::cellText(int tab, int table, int row, int column)
{
    const auto text = co_await m_bridge.tableCellText(tab, table, row, column);
    co_return text.value_or(QString());
}

QCoro::Task<QList<int>> CoursePage::playLinks(int tab)
{
    const auto links = co_await m_bridge.links(tab);
    if (!links)
        throw noDocument(tab);
    QList<int> numbers;
    for (int i = 0; i < links->size(); ++i) {
        // The number is the position among all links: play links at positions 4 and 7 give 4 and
        // 7, not 0 and 1.
        if (links->at(i).text == QStringLiteral("播放"))
            numbers.append(i);
    }
    co_return numbers;
}

QCoro::Task<int> CoursePage::specialClassLink(int tab, int specialClassIndex)
{
    const auto links = co_await m_bridge.links(tab);
    if (!links)
        throw noDocument(tab);
    co_return specialClassLinkIn(*links, specialClassIndex);
}

int CoursePage::specialClassLinkIn(const QList<PageLink>& links, int specialClassIndex)
{
    // Only matching links raise the count, as && stops before the increment: index 0 returns the
    // second match, index 2 the fourth.
    int count = 0;
    for (int i = 0; i < links.size(); ++i) {
        // On the portal's page special class N is the (N + 1)-th "进入" link.
        if (links.at(i).text == QStringLiteral("进入") && ++count == specialClassIndex + 2)
            return i;
    }
    return -1;
}

QCoro::Task<int> CoursePage::specialClassCount(int tab)
{
    const auto links = co_await m_bridge.links(tab);
    if (!links)
        throw noDocument(tab);
    co_return specialClassCountIn(*links);
}

int CoursePage::specialClassCountIn(const QList<PageLink>& links)
{
    const auto entries = std::count_if(
        links.begin(), links.end(), [](const PageLink& link) { return link.text == QStringLiteral("进入"); });
    // 4 entries give 3; without the floor a page with none would give -1.
    return std::max(0, int(entries) - 1);
}

// The marker is taken by value so that the coroutine keeps its own copy while it waits for the
// page text.
QCoro::Task<bool> CoursePage::pageContains(int tab, QString marker)
{
    const auto text = co_await m_bridge.pageText(tab);
    if (!text)
        throw noDocument(tab);
    co_return text->contains(marker);
}

QCoro::Task<> CoursePage::requireLink(int tab, int number)
{
    const auto links = co_await m_bridge.links(tab);
    if (!links)
        throw noDocument(tab);
    if (number < 0 || number >= links->size())
        throw PageError("tab " + std::to_string(tab) + " has no link " + std::to_string(number));
}

QCoro::Task<> CoursePage::pressLink(int tab, int number)
{
    const FramePath topDocument;
    const PressOutcome pressed = co_await m_bridge.pressLink(tab, topDocument, number);
    if (pressed == PressOutcome::Missing)
        throw PageError("tab " + std::to_string(tab) + " has no link " + std::to_string(number));
}

QCoro::Task<> CoursePage::clickLink(int tab, int number)
{
    const FramePath topDocument;
    const bool clicked = co_await m_bridge.clickLink(tab, topDocument, number);
    if (!clicked)
        throw PageError("tab " + std::to_string(tab) + " has no link " + std::to_string(number));
}
