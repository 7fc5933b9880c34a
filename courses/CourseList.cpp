#include "courses/CourseList.h"

#include "core/TextHelpers.h"

CourseList::CourseList(QObject* parent)
    : QObject(parent)
{
}

QString CourseList::name(int index) const
{
    return index >= 0 && index < count() ? m_names.at(index) : QString();
}

bool CourseList::isTicked(int index) const
{
    return index >= 0 && index < count() && m_ticks.at(index);
}

void CourseList::setTicked(int index, bool ticked)
{
    if (index < 0 || index >= count() || m_ticks.at(index) == ticked)
        return;
    m_ticks[index] = ticked;
    emit namesChanged();
}

void CourseList::tickAll()
{
    m_ticks.fill(true);
    emit namesChanged();
}

void CourseList::tickOnly(const QList<int>& numbers)
{
    m_ticks.fill(false);
    for (int n : numbers) {
        if (n >= 1 && n <= count())
            m_ticks[n - 1] = true;
    }
    emit namesChanged();
}

bool CourseList::anyTicked() const
{
    return m_ticks.contains(true);
}

void CourseList::addName(const QString& name)
{
    m_names.append(name);
    m_ticks.append(false);
    emit namesChanged();
}

QString CourseList::linkText(int index) const
{
    return index >= 0 && index < linkCount() ? m_links.at(index) : QString();
}

std::optional<int> CourseList::linkNumber(int index) const
{
    if (index < 0 || index >= linkCount())
        return std::nullopt;
    bool ok = false;
    const int number = m_links.at(index).toInt(&ok);
    return ok ? std::optional<int>(number) : std::nullopt;
}

void CourseList::addLink(int number)
{
    m_links.append(QString::number(number));
    emit namesChanged();
}

void CourseList::clearNamesAndLinks()
{
    m_names.clear();
    m_ticks.clear();
    m_links.clear();
    emit namesChanged();
}

void CourseList::setGridRowCount(int rows)
{
    rows = std::max(0, rows);
    while (m_grid.size() > rows)
        m_grid.removeLast();
    while (m_grid.size() < rows)
        m_grid.append(QStringList(GridColumns, QString()));
    emit gridChanged();
}

QString CourseList::gridCell(int row, int column) const
{
    if (row < 0 || row >= gridRowCount() || column < 0 || column >= GridColumns)
        return {};
    return m_grid.at(row).at(column);
}

void CourseList::setGridCell(int row, int column, const QString& text)
{
    if (row < 0 || row >= gridRowCount() || column < 0 || column >= GridColumns)
        return;
    m_grid[row][column] = text;
    emit gridChanged();
}

int CourseList::nextUnfinished(int from) const
{
    for (int i = std::max(0, from); i < count(); ++i) {
        if (isTicked(i) && trimControl(gridCell(i, 1)) != QLatin1String("100%"))
            return i;
    }
    return -1;
}

void CourseList::restore(const Contents& contents)
{
    m_names = contents.names;
    m_ticks = contents.ticks;
    m_links = contents.links;
    m_grid = contents.grid;
    emit namesChanged();
    emit gridChanged();
}
