#pragma once

#include "store/LearnerStore.h"

#include <QString>
#include <QStringList>

// The files a run needs in its data folder, written from the program's own
// resources when missing; an existing file is never touched.
namespace StartupFiles {

// Creates the missing folders, then dbase.fgb and the help page when missing.
// Returns the message of each failed write: start-up goes on after a failure.
QStringList prepare(const QString& dataDir, const QString& storePassword, const QString& homePage,
    LearnerStore::KdfStrength kdf = LearnerStore::KdfStrength::Interactive);

} // namespace StartupFiles
