#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

class PageBridge;
struct PageLink;

// The portal's course pages as the automation reads them: the course table,
// the play links and the special-class links. Every call asks the bridge
// afresh; a tab without a document is a PageError where the callers treat it
// as a failed step.
class CoursePage {
public:
    explicit CoursePage(PageBridge& bridge);

    // The first table whose cell (1, 0) reads exactly "课件名称"; -1 when none.
    // A failing call ends the search with what was found so far.
    QCoro::Task<int> findCourseTable(int tab);
    // The same rule over the tables of a page fetched aside (cell texts as
    // PageBridge::fetchPage gives them); -1 when none.
    static int courseTableIn(const QList<QList<QStringList>>& tables);
    // Leading rows of such a table that have a first cell, as tableRowCount counts them.
    static int rowCountIn(const QList<QStringList>& table);
    // The cell's trimmed text, "" when the cell is missing.
    QCoro::Task<QString> cellText(int tab, int table, int row, int column);
    // Link numbers of the links whose text is exactly "播放", in document order.
    QCoro::Task<QList<int>> playLinks(int tab);
    // Link number of the "进入" link at which the count reaches specialClassIndex + 2; -1 when too few.
    QCoro::Task<int> specialClassLink(int tab, int specialClassIndex);
    static int specialClassLinkIn(const QList<PageLink>& links, int specialClassIndex);
    // How many special classes the page lists (the first "进入" is not one).
    QCoro::Task<int> specialClassCount(int tab);
    static int specialClassCountIn(const QList<PageLink>& links);
    // The body text of the tab's document contains `marker`.
    QCoro::Task<bool> pageContains(int tab, QString marker);
    // A PageError unless the tab's document has link `number`.
    QCoro::Task<> requireLink(int tab, int number);
    // Clicks link `number` of the tab's document; a missing link is a PageError.
    QCoro::Task<> clickLink(int tab, int number);
    // The same as a user's click (see PageBridge::pressLink): the play links.
    QCoro::Task<> pressLink(int tab, int number);

private:
    PageBridge& m_bridge;
};
