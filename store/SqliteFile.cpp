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

std::optional<Problem> identityProblem(sqlite3* db, const Identity& identity)
{
    SqlStatement id(db, "PRAGMA application_id");
    if (id.step() != SQLITE_ROW)
        return Problem { sqliteFileError(id.rc()), id.rc() };
    if (id.columnInt(0) != identity.applicationId)
        return Problem { identity.foreign, SQLITE_OK };
    // A full check: quick_check passes a file one byte short whose index lost a row.
    SqlStatement integrity(db, "PRAGMA integrity_check(1)");
    if (integrity.step() != SQLITE_ROW)
        return Problem { sqliteFileError(integrity.rc()), integrity.rc() };
    if (integrity.columnText(0) != QLatin1String("ok"))
        return Problem { QStringLiteral("damaged (%1)").arg(integrity.columnLine(0)), SQLITE_OK };
    SqlStatement version(db, "PRAGMA user_version");
    if (version.step() != SQLITE_ROW || version.columnInt(0) != identity.schemaVersion)
        return Problem { identity.otherVersion, SQLITE_OK };
    return std::nullopt;
}

Result<Made> create(const QString& path, const std::function<bool(sqlite3*)>& build, const char* buildFailed)
{
    // Builds cut short by a kill leave their temporary files; a minute is far
    // longer than any build, so an older one has no owner left.
    NewFile::removeStaleTemps(path, 60);
    if (NewFile::exists(path))
        return Made::Existed;
    const Result<QString> made = NewFile::makeTemp(path);
    if (!made)
        return Failed(made.reason());
    const QString& temp = *made;
    sqlite3* db = nullptr;
    const bool built
        = sqlite3_open_v2(QFile::encodeName(temp).constData(), &db, SQLITE_OPEN_READWRITE, nullptr)
            == SQLITE_OK
        && build(db);
    const LogText buildFailure
        = built ? LogText() : LogText::composed(buildFailed, QString::fromUtf8(sqlite3_errmsg(db)));
    const bool closed = sqlite3_close(db) == SQLITE_OK;
    if (!built || !closed) {
        QFile::remove(temp);
        QFile::remove(temp + QStringLiteral("-journal"));
        return Failed(buildFailure);
    }
    const Result<NewFile::Placed> placed = NewFile::place(temp, path);
    if (!placed)
        return Failed(placed.reason());
    return *placed == NewFile::Placed::Created ? Made::Created : Made::Existed;
}

} // namespace SqliteFile
