#include "store/SqliteFile.h"

#include "core/NewFile.h"
#include "store/SqlStatement.h"

#include <QFile>

#include <sqlite3.h>

namespace SqliteFile {

int open(const QString& path, bool readOnly, int busyTimeoutMs, sqlite3** db)
{
    // Without SQLITE_OPEN_CREATE: opening must never bring a file into being.
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), db,
        readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK)
        return rc;
    sqlite3_extended_result_codes(*db, 1);
    sqlite3_busy_timeout(*db, busyTimeoutMs);
    return SQLITE_OK;
}

std::optional<QString> identityProblem(sqlite3* db, const Identity& identity, int* rc)
{
    *rc = SQLITE_OK;
    SqlStatement id(db, "PRAGMA application_id");
    if (id.step() != SQLITE_ROW) {
        *rc = id.rc();
        return sqliteFileError(id.rc());
    }
    if (id.columnInt(0) != identity.applicationId)
        return identity.foreign;
    // A full check: quick_check passes a file one byte short whose index lost a row.
    SqlStatement integrity(db, "PRAGMA integrity_check(1)");
    if (integrity.step() != SQLITE_ROW) {
        *rc = integrity.rc();
        return sqliteFileError(integrity.rc());
    }
    if (integrity.columnText(0) != QLatin1String("ok"))
        return QStringLiteral("damaged (%1)").arg(integrity.columnLine(0));
    SqlStatement version(db, "PRAGMA user_version");
    if (version.step() != SQLITE_ROW || version.columnInt(0) != identity.schemaVersion)
        return identity.otherVersion;
    return std::nullopt;
}

Made create(
    const QString& path, const std::function<bool(sqlite3*)>& build, LogText* error, QString* buildFailure)
{
    // Builds cut short by a kill leave their temporary files; a minute is far
    // longer than any build, so an older one has no owner left.
    NewFile::removeStaleTemps(path, 60);
    if (NewFile::exists(path))
        return Made::Existed;
    const Result<QString> made = NewFile::makeTemp(path);
    if (!made) {
        if (error)
            *error = made.reason();
        return Made::Failed;
    }
    const QString& temp = *made;
    sqlite3* db = nullptr;
    const bool built
        = sqlite3_open_v2(QFile::encodeName(temp).constData(), &db, SQLITE_OPEN_READWRITE, nullptr)
            == SQLITE_OK
        && build(db);
    if (!built && buildFailure)
        *buildFailure = QString::fromUtf8(sqlite3_errmsg(db));
    const bool closed = sqlite3_close(db) == SQLITE_OK;
    if (!built || !closed) {
        QFile::remove(temp);
        QFile::remove(temp + QStringLiteral("-journal"));
        return Made::Failed;
    }
    const Result<NewFile::Placed> placed = NewFile::place(temp, path);
    if (!placed) {
        if (error)
            *error = placed.reason();
        return Made::Failed;
    }
    return *placed == NewFile::Placed::Created ? Made::Created : Made::Existed;
}

} // namespace SqliteFile
