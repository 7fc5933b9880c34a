#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

// The course list of a special class: the visible names with their ticks, the
// link numbers of the play links, and the name/progress grid. Entry k of each
// store belongs to course k only as long as the page had as many play links as
// course rows; nothing checks that, so a page with more or fewer links shifts
// the pairing exactly as the portal's page does.
class CourseList : public QObject {
    Q_OBJECT
public:
    static constexpr int GridColumns = 6;

    explicit CourseList(QObject* parent = nullptr);

    // Names (CheckListBox1) and ticks.
    int count() const { return int(m_names.size()); }
    QString name(int index) const;
    bool isTicked(int index) const;
    void setTicked(int index, bool ticked);
    void tickAll();
    // Ticks exactly the given 1-based course numbers; numbers beyond the list are ignored.
    void tickOnly(const QList<int>& numbers);
    bool anyTicked() const;
    void addName(const QString& name);

    // Link numbers (CheckListBox2), kept as the decimal texts they were read as.
    int linkCount() const { return int(m_links.size()); }
    QString linkText(int index) const;
    // nullopt for a missing item or one that is not a number.
    std::optional<int> linkNumber(int index) const;
    void addLink(int number);

    // Empties the names, their ticks and the link numbers; the grid is kept.
    void clearNamesAndLinks();

    // StringGrid1: rows of GridColumns texts. Reading outside gives "".
    int gridRowCount() const { return int(m_grid.size()); }
    void setGridRowCount(int rows);
    QString gridCell(int row, int column) const;
    void setGridCell(int row, int column, const QString& text);

    // Everything the list holds, to put back when a start over a running
    // mode is abandoned.
    struct Contents {
        QStringList names;
        QList<bool> ticks;
        QStringList links;
        QList<QStringList> grid;
    };
    Contents contents() const { return { m_names, m_ticks, m_links, m_grid }; }
    void restore(const Contents& contents);

    // Mode 2's search: the first ticked course from `from` on whose progress
    // (grid column 1, trimmed) is not "100%"; -1 when there is none.
    int nextUnfinished(int from) const;

signals:
    void namesChanged(); // names, ticks or links replaced or added
    void gridChanged();

private:
    QStringList m_names;
    QList<bool> m_ticks;
    QStringList m_links;
    QList<QStringList> m_grid;
};
