#pragma once

#include "store/LearnerStore.h"

#include <QString>
#include <QStringList>

struct Settings;

// The files a run needs in its data folder, written from the program's own
// resources when missing; an existing file is never touched.
namespace StartupFiles {

// Creates the missing folders, then dbase.fgb and the help page when missing.
// Returns the message of each failed write: start-up goes on after a failure.
QStringList prepare(const QString& dataDir, const QString& storePassword, const QString& homePage,
    LearnerStore::KdfStrength kdf = LearnerStore::KdfStrength::Interactive);
QStringList prepare(const QString& dataDir, const StoreKey& newStoreKey, const QString& homePage,
    LearnerStore::KdfStrength kdf = LearnerStore::KdfStrength::Interactive);

// prepare() with the store key chosen first (StoreKeys::choose: the keyring
// for a new file where it answers) and returned for opening the store. Waits
// for the keyring, bounded: for start-up and the command line only.
struct Prepared {
    QStringList failures;
    StoreKey storeKey;
};
Prepared prepareWithKey(const QString& dataDir, const Settings& settings, const QString& homePage,
    int keyringTimeoutMs, LearnerStore::KdfStrength kdf = LearnerStore::KdfStrength::Interactive);

} // namespace StartupFiles
