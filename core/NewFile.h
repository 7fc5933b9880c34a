#pragma once

#include "core/Result.h"

#include <QByteArray>
#include <QString>

// Files of the data folder are created whole or not at all, and a file that
// exists (ours, damaged or foreign) is never replaced: two copies of the
// program starting at once must not clobber each other's work.
namespace NewFile {

enum class Placed { Created, Existed };

// A fresh empty file (mode 0600) next to `target`, for building the content;
// fails when the folder cannot be written.
Result<QString> makeTemp(const QString& target);

// Links `temp` to `target` unless `target` exists, then removes `temp`.
Result<Placed> place(const QString& temp, const QString& target);

// Writes `bytes` to `target` (0600) when nothing is there yet.
Result<Placed> write(const QString& target, const QByteArray& bytes);

// Removes the regular files that makeTemp made for `target` (and their
// "-journal" companions) whose last change is older than `minAgeSeconds`;
// no other file is touched.
void removeStaleTemps(const QString& target, int minAgeSeconds);

// True when anything (even a dangling link) has this name.
bool exists(const QString& path);

} // namespace NewFile
