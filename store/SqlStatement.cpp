/*
 * Runs one SQLite statement and keeps its latest result code in m_rc, first from preparing, then
 * from each step(). Parameters are bound before the first step(), counting from 1; columns count
 * from 0 and are readable only while step() last gave SQLITE_ROW.
 */
#include "store/SqlStatement.h"

#include <sqlite3.h>

SqlStatement::SqlStatement(sqlite3* db, const char* sql)
    : m_rc(sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr))
{
}

SqlStatement::~SqlStatement()
{
    sqlite3_finalize(m_stmt);
}

void SqlStatement::bindText(int index, const QString& value)
{
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since utf8 is freed on return.
    sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void SqlStatement::bindBlob(int index, const QByteArray& value)
{
    sqlite3_bind_blob(m_stmt, index, value.constData(), int(value.size()), SQLITE_TRANSIENT);
}

void SqlStatement::bindInt(int index, qint64 value)
{
    sqlite3_bind_int64(m_stmt, index, value);
}

int SqlStatement::step()
{
    if (!m_stmt)
        return m_rc;
    // After SQLITE_DONE or an error the same code is returned again; another sqlite3_step could
    // restart a finished statement and, say, insert its row twice.
    if (m_rc == SQLITE_OK || m_rc == SQLITE_ROW)
        m_rc = sqlite3_step(m_stmt);
    return m_rc;
}

QString SqlStatement::columnText(int column) const
{
    // The text is fetched first because that call may convert the value to UTF-8, which changes
    // the byte count read next.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, column));
}

QString SqlStatement::columnLine(int column) const
{
    return columnText(column).split(QLatin1Char('\n'), Qt::SkipEmptyParts).join(QStringLiteral("; "));
}

QByteArray SqlStatement::columnBlob(int column) const
{
    const auto* data = static_cast<const char*>(sqlite3_column_blob(m_stmt, column));
    return QByteArray(data, sqlite3_column_bytes(m_stmt, column));
}

int SqlStatement::columnInt(int column) const
{
    return sqlite3_column_int(m_stmt, column);
}

qint64 SqlStatement::columnInt64(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

bool SqlStatement::columnIsNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

QString sqliteFileError(int rc)
{
    // Extended codes carry the primary code in the low byte: 261 & 0xff is 5, SQLITE_BUSY.
    switch (rc & 0xff) {
    case SQLITE_NOTADB:
        return QStringLiteral("not an SQLite database");
    case SQLITE_CORRUPT:
        return QStringLiteral("damaged");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("locked by another program");
    default:
        return QString::fromUtf8(sqlite3_errstr(rc));
    }
}
