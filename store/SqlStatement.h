#pragma once

#include <QByteArray>
#include <QString>

struct sqlite3;
struct sqlite3_stmt;

// What an SQLite result code means for a file the program opens, in the
// words the log uses: not a database, damaged, locked, else SQLite's own text.
QString sqliteFileError(int rc);

// One prepared statement, finalised when it goes out of scope. A statement
// that failed to prepare steps to its preparation error.
class SqlStatement {
public:
    SqlStatement(sqlite3* db, const char* sql);
    ~SqlStatement();
    SqlStatement(const SqlStatement&) = delete;
    SqlStatement& operator=(const SqlStatement&) = delete;

    void bindText(int index, const QString& value);
    void bindBlob(int index, const QByteArray& value);
    void bindInt(int index, qint64 value);

    int step(); // SQLITE_ROW, SQLITE_DONE or an error code
    int rc() const { return m_rc; }

    QString columnText(int column) const;
    // The text on one line, its lines joined by "; " (SQLite's own reports, such as integrity_check's, span
    // several).
    QString columnLine(int column) const;
    QByteArray columnBlob(int column) const;
    int columnInt(int column) const;
    qint64 columnInt64(int column) const;
    bool columnIsNull(int column) const;

private:
    sqlite3_stmt* m_stmt = nullptr;
    int m_rc;
};
