#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The lines of a page analysis dump, built in memory and written in one piece:
// each entry one line ending in CR LF (a page text keeps its own line breaks).
// A frame is named by its path of indexes, one per level (at most three);
// the empty path is the page itself.
class PageDumpLines {
public:
    static QString textTitle(const QList<int>& path);
    static QString sourceTitle(const QList<int>& path);
    // Only for the page and the first two levels: deeper frames are not counted.
    static QString countLine(const QList<int>& path, int count);
    // Only for frames (path of one to three indexes).
    static QString errorLine(const QList<int>& path);

    void add(const QString& entry) { m_entries.append(entry); }
    void addTitleBlock(const QString& line);
    void addErrorBlock(const QString& line);
    void addCountBlock(const QString& line);

    const QStringList& entries() const { return m_entries; }
    // CR LF after every entry, in the locale's encoding, no byte-order mark.
    QByteArray fileBytes() const;

private:
    QStringList m_entries;
};
