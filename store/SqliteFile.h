#pragma once

#include "core/Result.h"

#include <QString>

#include <functional>
#include <optional>

struct sqlite3;

// A SQLite file kovrel owns: opened as it is, never brought into being by
// an open; created whole or not at all; known for its own by its identity.
namespace SqliteFile {

// Opens `path` without creating it, with extended result codes and
// `busyTimeoutMs` of waiting on another process's lock. SQLITE_OK or the
// open's code; `*db` is set either way and is the caller's to close.
int open(const QString& path, bool readOnly, int busyTimeoutMs, sqlite3** db);

// What marks a file as one of ours, and what to say when it is not.
struct Identity {
    int applicationId = 0;
    int schemaVersion = 0;
    QString foreign; // the application id is another program's
    QString otherVersion; // ours, but of a schema this build does not know
};

// Why the open `db` is not the file `identity` describes (another program's,
// damaged, another schema version), with the code of a read that failed:
// SQLITE_OK when the file answered but differs.
struct Problem {
    QString why;
    int rc = 0;
};
// nullopt when the file is the one `identity` describes.
std::optional<Problem> identityProblem(sqlite3* db, const Identity& identity);

enum class Made { Created, Existed };
// Builds the file in a temporary beside `path` with `build`, then links it
// into place, so that a killed process leaves no half-made file; a file that
// is there already is left as it is. The reason of a failure is the file's
// own trouble, or `buildFailed` (a LogText template) with SQLite's message as
// %1 when `build` failed; it is empty when SQLite would not close the file.
Result<Made> create(const QString& path, const std::function<bool(sqlite3*)>& build, const char* buildFailed);

} // namespace SqliteFile
